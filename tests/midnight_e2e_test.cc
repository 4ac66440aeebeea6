// Passes across midnight, across the daylight-saving changes and across a clock stepped
// backwards, on a real terminal with the clock of the program set by libfaketime: the
// elapsed time shows the real length of the pass, never a field garbled by the local time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "expected_screens.h"
#include "faketime.h"
#include "screen/panel_layout.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

// The fields the first pass left on the screen: the last screen that shows the run
// counter 1, before the quit of the second pass clears it. The date and clock of row 2 may
// already be the second pass's.
struct FirstPass {
  bool seen = false;
  std::string started;       // "Time started : hh:mm:ss"
  std::string now;           // the clock after "Time now     : "
  std::string elapsed;       // the elapsed text after its label
  std::string label;         // "Elapsed time for last test : "
  std::string afterNow;      // after the time now: where the extra elapsed print goes
  std::string afterElapsed;  // after the elapsed text
  std::string date;          // the date text of the header row
  std::string screen;
};

FirstPass screenAfterFirstPass(const std::string& output) {
  FirstPass pass;
  EmulatedScreen screen;
  for (const char& byte : output) {
    screen.feed(std::string_view(&byte, 1));
    if (screen.text(panel::kRunCounterRow, panel::kRunCounterColumn, 50) !=
        "This test has been run 1 times") {
      continue;
    }
    pass = {true,
            screen.text(panel::kStartedRow, panel::kStartedColumn, 47),
            screen.text(panel::kTimeNowRow, 40, 47),
            screen.text(panel::kElapsedRow, 40, 47),
            screen.text(panel::kElapsedRow, panel::kElapsedColumn, 39),
            screen.text(panel::kTimeNowRow, 48),
            screen.text(panel::kElapsedRow, 48),
            screen.text(panel::kHeaderRow, panel::kDateColumn, 12),
            screen.screenText()};
  }
  return pass;
}

struct ClockCase {
  std::string what;
  std::string tz;
  std::int64_t start;          // the clock at start-up, seconds since the epoch
  std::string shellWork;       // what the shell of the first pass does before it ends the pass
  std::string started;         // the start-up clock text
  std::string nowFrom, nowTo;  // the range of the "Time now" clock after the shell
  std::string elapsedFrom, elapsedTo;  // the range of the elapsed time
  std::string date;                    // the second pass's date
};

// The first pass opens the shell, which ends that pass after the clock change; the
// second pass quits. The screen the first pass left is read back from the recorded output.
TEST(ClockE2e, APassShowsItsRealLengthWhateverTheLocalClockDoes) {
  if (!exists(kFaketime)) GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
  // Three seconds of sleep, and what start-up and the starting of the shell add on a busy
  // machine: 00:00:03 to 00:00:05.
  const std::string sleep3 = "sleep 3\n";
  const std::vector<ClockCase> cases = {
      // 2026-12-22 23:59:58 UTC: across midnight, not 00:00:97.
      {"midnight", "UTC", 1797983998, sleep3, "23:59:58", "00:00:01", "00:00:03", "00:00:03",
       "00:00:05", "12-23-2026"},
      // 2026-03-29 01:59:58 CET: the clocks go from 01:59:59 to 03:00:00; not 01:00:03.
      {"spring change", "Europe/Berlin", 1774745998, sleep3, "01:59:58", "03:00:01", "03:00:03",
       "00:00:03", "00:00:05", "03-29-2026"},
      // 2026-10-25 02:59:58 CEST: the clocks go from 02:59:59 back to 02:00:00; not 23:00:03.
      {"autumn change", "Europe/Berlin", 1792889998, sleep3, "02:59:58", "02:00:01", "02:00:03",
       "00:00:03", "00:00:05", "10-25-2026"},
      // 2026-06-01 12:00:00 UTC, and the shell sets the clock to 11:59:50: 00:00:00, not
      // 23:59:5x.
      {"clock stepped back", "UTC", 1780315200, "sleep 1\necho @1780315190 > \"$CLOCK\"\n",
       "12:00:00", "11:59:40", "11:59:59", "00:00:00", "00:00:00", "06-01-2026"},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    const std::string clock = dir.path() + "/clock";
    std::ofstream(clock) << '@' << c.start << '\n';
    const std::string shell = dir.path() + "/shell.sh";
    writeScript(shell, "CLOCK=\"$FAKETIME_TIMESTAMP_FILE\"\nunset LD_PRELOAD\n" + c.shellWork);
    std::vector<std::string> environment = faketimeEnvironment(clock, c.tz);
    environment.push_back("COMSPEC=" + shell);
    TerminalSession session(
        {.args = {"WS"}, .directory = dir.path(), .environment = environment, .typedAhead = "sq"});
    const ExitStatus status = session.waitForExit(20);
    if (session.output().find("ASan runtime does not come first") != std::string::npos) {
      GTEST_SKIP() << "libfaketime cannot be preloaded before the sanitizer runtime";
    }
    expectEnding(session, status, 0);

    const FirstPass pass = screenAfterFirstPass(session.output());
    ASSERT_TRUE(pass.seen) << session.screenText();
    SCOPED_TRACE(pass.screen);
    // The shell was opened in the first pass: the panel drawn after it shows the start-up
    // clock as the time started.
    EXPECT_EQ(pass.started, "Time started : " + c.started);
    EXPECT_GE(pass.now, c.nowFrom);
    EXPECT_LE(pass.now, c.nowTo);
    EXPECT_EQ(pass.label, "Elapsed time for last test : ");
    EXPECT_GE(pass.elapsed, c.elapsedFrom);
    EXPECT_LE(pass.elapsed, c.elapsedTo);
    EXPECT_EQ(pass.afterElapsed, std::string(33, ' '));
    EXPECT_EQ(pass.afterNow, std::string(33, ' ')) << "no extra elapsed print";
    EXPECT_EQ(pass.date, c.date);
  }
}

}  // namespace
}  // namespace tav49
