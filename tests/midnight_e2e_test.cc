// A pass across midnight on a real terminal, with the clock of the program set by
// libfaketime: the elapsed time shows the real length of the pass.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "expected_screens.h"
#include "terminal_session.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAV49_TESTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAV49_TESTS_ASAN 1
#endif
#endif

namespace tav49::testing {
namespace {

constexpr const char kFaketime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The program is built with the same options as this test: under AddressSanitizer its
// runtime must come first among the libraries, and a preloaded libfaketime comes before
// it. Checking that order is turned off: libfaketime only wraps the clock calls.
std::vector<std::string> faketimeEnvironment(const std::string& start) {
  std::vector<std::string> environment = {"LD_PRELOAD=" + std::string(kFaketime),
                                          "FAKETIME=@" + start, "TZ=UTC"};
#ifdef TAV49_TESTS_ASAN
  const char* options = getenv("ASAN_OPTIONS");
  // Under strace LeakSanitizer cannot run.
  environment.push_back("ASAN_OPTIONS=" + std::string(options ? options : "") +
                        (options && *options ? ":" : "") +
                        "verify_asan_link_order=0:detect_leaks=0");
#endif
  return environment;
}

// The program starts at 23:59:58. Its first pass opens the shell, which sleeps three
// seconds, so the pass ends after midnight. strace holds the second open of test file 1:
// the second pass shows the screen the first one left and waits in that open, so the
// screen can be read while nothing moves.
TEST(MidnightE2e, APassAcrossMidnightShowsItsRealLength) {
  if (!exists(kFaketime)) GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
  const std::string strace = findStrace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed: nothing can hold the pass";
  TemporaryDirectory dir;
  const std::string shell = dir.path() + "/shell.sh";
  writeScript(shell,
              "unset LD_PRELOAD FAKETIME\n"
              "sleep 3\n");
  std::vector<std::string> environment = faketimeEnvironment("2026-12-22 23:59:58");
  environment.push_back("COMSPEC=" + shell);
  TerminalSession session({.args = straceHoldingOpen("WS1", 2, {"WS"}),
                           .directory = dir.path(),
                           .environment = environment,
                           .typedAhead = "s",
                           .program = strace});

  const bool redrawn = session.waitUntil(
      [&] { return session.cell(1, 1).foreground == kYellow && session.cell(24, 47).text == "╝"; },
      15);
  if (!redrawn && session.output().find("ASan runtime does not come first") != std::string::npos) {
    GTEST_SKIP() << "libfaketime cannot be preloaded before the sanitizer runtime";
  }
  ASSERT_TRUE(redrawn) << session.screenText();
  session.pump(0.2);

  // The shell was opened in the first pass: the panel drawn after it shows the start-up
  // clock as the time started.
  EXPECT_EQ(session.text(12, 25, 47), "Time started : 23:59:58") << session.screenText();
  // Three seconds of sleep, and what the start-up and the starting of the shell add on a
  // busy machine: 00:00:03 to 00:00:05, never the 00:00:97 of a difference left negative.
  EXPECT_EQ(session.text(14, 25, 46), "Time now     : 00:00:0");
  EXPECT_GE(session.text(14, 47, 47), "1");
  EXPECT_LE(session.text(14, 47, 47), "3");
  EXPECT_EQ(session.text(15, 11, 46), "Elapsed time for last test : 00:00:0");
  EXPECT_GE(session.text(15, 47, 47), "3");
  EXPECT_LE(session.text(15, 47, 47), "5");
  // The second pass has the date of the new day.
  EXPECT_EQ(session.text(2, 3, 12), "12-23-2026");
  const pid_t program = tracedBy(session.pid());
  if (program > 0) kill(program, SIGKILL);  // strace would let it go on when it ends
}

}  // namespace
}  // namespace tav49::testing
