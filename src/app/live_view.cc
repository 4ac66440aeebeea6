#include "app/live_view.h"

#include <algorithm>
#include <optional>

#include "app/exit_status.h"
#include "host/live_terminal.h"
#include "host/process.h"
#include "host/wall_clock.h"
#include "report/display_text.h"
#include "report/fleet.h"
#include "report/live_screen.h"
#include "report/record_files.h"
#include "report/run_selection.h"
#include "screen/line_screen.h"
#include "screen/text_console.h"

namespace tav49 {
namespace {

// Each look reads at most this much of a record, so a day of records at the start is
// read over a few refreshes while the view already shows what it has.
constexpr std::size_t kBytesPerLook = 64 << 20;

// Waits until the next whole second of the clock, or a key, or a signal (a resize).
void waitForRefresh(LiveTerminal& terminal) {
  const std::int64_t now = realtimeMicros();
  terminal.wait(static_cast<int>((1'000'000 - now % 1'000'000) / 1000) + 1);
}

bool quitKey(const std::string& key) {
  return key == "q" || key == "Q";
}

// The view needs 80x25, as tav49's panel does; a terminal that reports no size is taken as
// large enough. A smaller one is refused before it is taken.
bool terminalTooSmall() {
  const std::optional<TerminalSize> size = standardOutputSize();
  if (!size || (size->rows == 0 && size->columns == 0)) return false;
  if (size->rows >= kRows && size->columns >= kColumns) return false;
  sayOnStandardError("tav49-report: --live: the terminal is " + std::to_string(size->columns) +
                     "x" + std::to_string(size->rows) + "; it needs at least 80x25\n");
  return true;
}

}  // namespace

int runLiveView(const std::vector<std::string>& paths, const std::string& version,
                const std::vector<std::string>& expected) {
  if (terminalTooSmall()) return kStatusFailure;
  std::vector<std::string> messages;
  LiveStatus status;
  Fleet fleet;
  RecordFiles files(paths, version, [&](const std::string& message) {
    messages.push_back(message);
    status.notice = message;
  });

  std::optional<LineScreen> screen;
  TextConsole console;  // blank: what the terminal is given back with
  LiveTerminal terminal;
  // Given back on every way out: q or a failure here, a signal in its handler.
  const auto giveBack = [&] {
    console.clearScreen();
    console.handOver();
    terminal.giveBack(console);
  };
  try {
    bool first = true;
    while (true) {
      files.readNew(fleet, kBytesPerLook, [&](const std::string& source) { fleet.forget(source); });
      status.now = realtimeMicros();
      // Lines that arrive while the view runs are timed by its own clock: the
      // workstations' clocks need not agree with it.
      for (std::size_t i = 0; i < fleet.runs().size(); ++i) {
        RunSummary& run = fleet.run(i);
        if (run.lines != run.linesSeen && !first) run.seenAt = status.now;
        run.linesSeen = run.lines;
      }
      first = false;
      if (!expected.empty())
        status.missing = missingWorkstations(fleet, expected, files.filePaths());
      // As wide as the terminal, and never narrower than 80: a smaller one is drawn clipped.
      const int columns = std::max(kColumns, terminal.size().columns);
      if (!screen || screen->columns() != columns) screen.emplace(kRows, columns);
      drawLiveView(*screen, fleet, status);
      terminal.show(*screen);
      waitForRefresh(terminal);
      bool quit = false;
      for (std::string key = terminal.pollKey(); !key.empty(); key = terminal.pollKey()) {
        quit = quit || quitKey(key);
      }
      if (quit) break;
    }
  } catch (...) {
    giveBack();
    throw;
  }
  giveBack();
  files.finishAll();
  for (const std::string& message : messages) {
    sayOnStandardError("tav49-report: " + printableText(message) + "\n");
  }
  return fleet.empty() ? kStatusFailure : files.lostAny() ? kStatusNotAllWell : kStatusQuit;
}

}  // namespace tav49
