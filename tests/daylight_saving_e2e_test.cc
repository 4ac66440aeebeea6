// --start-at HH:MM:SS across Berlin's daylight-saving switches of 2027, on the real binary
// with its clock set by libfaketime: the run starts the next moment the local clock shows
// the time, or at the end of the hour the clock skips. Each clock starts two seconds
// before the moment expected; a start taken an hour off would not come within the wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "faketime.h"
#include "record_reading.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

struct StartCase {
  const char* what;
  std::int64_t clock;     // the program's clock at its start, seconds since the epoch
  std::int64_t expected;  // the moment the start line must show
};

TEST(DaylightSavingE2e, StartAtTheNextShowingOfTheLocalTime) {
  if (!exists(kFaketime)) GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
  const std::vector<StartCase> cases = {
      // 2027-10-31 00:29:58 UTC is 02:29:58 summer time; 02:30 comes twice, first at 00:30.
      {"autumn, the first of the repeated 02:30", 1824942598, 1824942600},
      // 01:29:58 UTC is 02:29:58 winter time, after the first showing: the second.
      {"autumn, the second of the repeated 02:30", 1824946198, 1824946200},
      // 2027-03-28 00:59:58 UTC is 01:59:58 winter time; 02:30 never comes that day: the
      // skip ends at 01:00 UTC (03:00 summer time).
      {"spring, 02:30 in the skipped hour", 1806195598, 1806195600},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    const std::string clock = dir.path() + "/clock";
    std::ofstream(clock) << '@' << c.clock << '\n';
    TerminalSession session(
        {.args = {"--start-at", "02:30:00", "--log", "run.log", "--passes", "1", "WS"},
         .directory = dir.path(),
         .environment = faketimeEnvironment(clock, "Europe/Berlin")});
    const ExitStatus status = session.waitForExit(30);
    if (session.output().find("ASan runtime does not come first") != std::string::npos) {
      GTEST_SKIP() << "libfaketime cannot be preloaded before the sanitizer runtime";
    }
    ASSERT_FALSE(status.timedOut) << "not started within the wait";
    ASSERT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0) << session.errors();
    const Record record = readRecord(dir.path() + "/run.log");
    ASSERT_FALSE(record.lines.empty());
    const double started = secondsOf(textField(record.lines.front(), "time"));
    EXPECT_GE(started, c.expected) << record.lines.front();
    EXPECT_LT(started, c.expected + 10) << record.lines.front();
  }
}

}  // namespace
}  // namespace tav49
