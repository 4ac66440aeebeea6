// --start-at HH:MM:SS across Berlin's daylight-saving switches of 2027, on the real binary
// with its clock set by libfaketime: the run waits for the next moment the local clock
// shows the time, or for the end of the hour the clock skips. Each clock starts ten
// minutes before the moment expected; the moment the program waits for is read from its
// clock_nanosleep (the real time libfaketime asks the kernel for, turned back into the
// program's time). A start taken from the wrong showing would be an hour or a day off.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "faketime.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

constexpr std::int64_t kLead = 600;

// The absolute time pid waits for in clock_nanosleep; -1 while it waits in nothing else.
std::int64_t absoluteWait(pid_t pid) {
  std::istringstream call(readFile("/proc/" + std::to_string(pid) + "/syscall"));
  long number = -1;
  std::string clock, flags, request;
  call >> number >> std::hex >> clock >> flags >> request;
  if (number != SYS_clock_nanosleep || flags != "0x1") return -1;
  std::ifstream memory("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
  memory.seekg(static_cast<std::streamoff>(std::stoull(request, nullptr, 16)));
  timespec until{};
  memory.read(reinterpret_cast<char*>(&until), sizeof until);
  return memory ? static_cast<std::int64_t>(until.tv_sec) : -1;
}

struct StartCase {
  const char* what;
  std::int64_t expected;  // the moment the run must wait for, seconds since the epoch
};

TEST(DaylightSavingE2e, StartAtTheNextShowingOfTheLocalTime) {
  if (!exists(kFaketime)) GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
  const std::vector<StartCase> cases = {
      // 2027-10-31 00:30 UTC is 02:30 summer time, the first of the two 02:30s that day.
      {"autumn, from 02:20 summer time: the first 02:30", 1824942600},
      // 01:30 UTC is 02:30 winter time; from 02:20 winter time (the hour shown again)
      // the first has passed.
      {"autumn, from 02:20 winter time: the second 02:30", 1824946200},
      // 2027-03-28: from 01:50 winter time, 02:30 never comes; the skip ends at 01:00 UTC
      // (03:00 summer time).
      {"spring, 02:30 in the skipped hour", 1806195600},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    const std::string clock = dir.path() + "/clock";
    const std::int64_t clockStart = c.expected - kLead;
    std::ofstream(clock) << '@' << clockStart << '\n';
    const auto realStart = static_cast<std::int64_t>(time(nullptr));
    TerminalSession session({.args = {"--start-at", "02:30:00", "WS"},
                             .directory = dir.path(),
                             .environment = faketimeEnvironment(clock, "Europe/Berlin")});
    std::int64_t realTarget = -1;
    session.waitUntil([&] { return (realTarget = absoluteWait(session.pid())) >= 0; }, 30);
    session.signal(SIGTERM);
    const ExitStatus status = session.waitForExit(30);
    if (session.output().find("ASan runtime does not come first") != std::string::npos) {
      GTEST_SKIP() << "libfaketime cannot be preloaded before the sanitizer runtime";
    }
    ASSERT_GE(realTarget, 0) << "never waited for the start\n" << session.screenText();
    EXPECT_TRUE(status.exited && status.code == 128 + SIGTERM);
    // The program's clock began at most the start-up's time after realStart.
    const std::int64_t target = realTarget - realStart + clockStart;
    EXPECT_GE(target, c.expected - 1);
    EXPECT_LT(target, c.expected + kLead / 2) << "waits for " << target - c.expected << " s more";
  }
}

}  // namespace
}  // namespace tav49
