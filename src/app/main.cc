// tav49 NAME: puts a fixed file load on the current directory's file server from this
// workstation and shows its pace on an 80x25 panel.
#include <errno.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_status.h"
#include "app/run_observers.h"
#include "app/run_options.h"
#include "app/startup.h"
#include "base/failure.h"
#include "base/version.h"
#include "host/platform_hosts.h"
#include "host/process.h"
#include "host/wall_clock.h"
#include "names/command_tail.h"
#include "screen/text_console.h"

namespace {

constexpr const char kUsage[] =
    "Usage: tav49 [OPTION]... NAME\n"
    "Makes the directory NAME (at most 6 characters, no dot, slash or control character)\n"
    "in the current directory and writes 15 test files in it over and over, showing how\n"
    "fast each pass goes (elapsed time from the system clock's seconds).\n"
    "Keys: Q quits (its 15 test files are deleted; the directory and other files stay),\n"
    "S opens a shell.\n"
    "A failure shows the error screen, then names its cause on standard error:\n"
    "  Tav49: error N: reason (operation name)\n"
    "\n"
    "Options (before NAME; --OPTION=VALUE works too):\n"
    "  --log FILE        append a record of the run to FILE (JSON Lines): a start line,\n"
    "                    a line per second in which passes ended, an end line\n"
    "  --passes N        end as Q does after N passes\n"
    "  --duration D      end as Q does after the pass that reaches D seconds\n"
    "                    (90, 90s, 15m, 2h)\n"
    "  --start-at TIME   wait until TIME before making NAME: HH:MM:SS local time (the\n"
    "                    next time the clock shows it) or @SECONDS since the epoch\n"
    "  -h, --help        print this text and exit\n"
    "  -V, --version     print the version and exit\n"
    "  --                end of the options (for a NAME that begins with -)\n"
    "\n"
    "Exit status: 0 after Q or the end of --passes or --duration, 1 on a failure or a\n"
    "--log FILE that cannot be opened, 2 for a missing or too long NAME, a bad option or\n"
    "a --start-at moment more than 2 s past,\n"
    "128 + N when ended by signal N, 129 when the terminal goes away.\n";

// The panel needs 80x25; a terminal that reports no size is taken as large enough.
bool terminalTooSmall() {
  const std::optional<tav49::TerminalSize> size = tav49::standardOutputSize();
  if (!size || (size->rows == 0 && size->columns == 0)) return false;
  if (size->rows >= tav49::kRows && size->columns >= tav49::kColumns) return false;
  tav49::sayOnStandardError("Tav49: the terminal is " + std::to_string(size->columns) + "x" +
                            std::to_string(size->rows) + "; it needs at least 80x25\n");
  return true;
}

// The line on standard error of an ending through a usage problem.
void sayUsageProblem(const std::string& problem) {
  tav49::sayOnStandardError("Tav49: " + problem + " (see tav49 --help)\n");
}

// Runs the program and gives back its exit status.
int run(int argc, const char* const* argv) {
  tav49::RunOptions options;
  try {
    options = tav49::parseRunOptions(argc, argv);
    tav49::refusePastStart(options, tav49::realtimeMicros() / 1'000'000);
  } catch (const tav49::Failure& bad) {
    sayUsageProblem(bad.what());
    return tav49::kStatusUsage;
  }
  if (options.answer == tav49::Answer::help) {
    tav49::sayOnStandardOutput(kUsage);
    return 0;
  }
  if (options.answer == tav49::Answer::version) {
    tav49::sayOnStandardOutput("tav49 " + std::string(tav49::kVersionNumber) + "\n");
    return 0;
  }
  if (terminalTooSmall()) return tav49::kStatusFailure;

  tav49::TextConsole console;
  // The name is the words after the options: argv from nameStart on, with the word before
  // them in the program name's place.
  const int skipped = options.nameStart - 1;
  tav49::CommandTail tail = tav49::readCommandTail(argc - skipped, argv + skipped);
  const std::string name = tail.text;
  // A missing, too long or refused name makes nothing, the record included.
  const bool nameAccepted =
      tav49::workstationNameFits(name) && tav49::PlatformHost::acceptsName(name, tail);
  tav49::PlatformRecordHost recordHost;
  tav49::RunObservers observers(options, recordHost);
  std::optional<tav49::PlatformHost> host;
  try {
    tav49::checkStandardStreams();
    // The record file opens from the directory the program started in, before anything is
    // drawn or made (and after the standard streams, whose numbers it must not take).
    if (nameAccepted) observers.open(name);
    host.emplace(console, std::move(tail));
  } catch (const tav49::Failure& failure) {
    tav49::sayOnStandardError(failure.line());
    return tav49::kStatusFailure;
  }
  tav49::Outcome outcome = tav49::runProgram(*host, console, name, observers);
  try {
    host->endProgram();
  } catch (const tav49::Failure& failure) {
    // The last screen could not be shown; a cause already known is the one to tell.
    if (!outcome.cause) outcome = {tav49::kStatusFailure, failure};
  }
  if (outcome.cause) {
    // On the terminal the line starts a row of its own below the last screen.
    const bool midRow = console.column() != 1 && tav49::standardErrorIsTerminal();
    tav49::sayOnStandardError((midRow ? "\n" : "") + outcome.cause->line());
  }
  if (outcome.recordFailure) tav49::sayOnStandardError(outcome.recordFailure->line());
  if (outcome.refusal && !tav49::standardOutputIsTerminal()) sayUsageProblem(*outcome.refusal);
  return outcome.status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> arguments = tav49::processArguments(argc, argv);
    std::vector<const char*> words;
    for (const std::string& argument : arguments) words.push_back(argument.c_str());
    return run(static_cast<int>(words.size()), words.data());
  } catch (const std::bad_alloc&) {
    // No allocation can be trusted now: the ending uses what the last flush prepared.
    static_assert(ENOMEM == 12, "the line names ENOMEM by its number");
    tav49::endWithoutMemory(tav49::kStatusFailure, "Tav49: error 12: Cannot allocate memory\n",
                            "\"error 12: Cannot allocate memory\"");
  }
}
