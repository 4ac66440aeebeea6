// The terminal's title while the panel runs: the workstation's name and its passes of the
// last second, once a second in the panel's own write; the terminal's own title back at
// every ending, through xterm's title stack. Read through libvterm, whose title stack the
// session adds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "terminal_session.h"

namespace tav49 {
namespace {

// "WS1 312/s": the name, a blank, a count, "/s".
bool paceTitle(const std::string& title) {
  if (title.size() < 7 || title.rfind("WS1 ", 0) != 0 || !title.ends_with("/s")) return false;
  const std::string count = title.substr(4, title.size() - 6);
  return count.find_first_not_of("0123456789") == std::string::npos;
}

TEST(TerminalTitleE2e, ShowsTheNameAndPaceAndGivesTheTitleBackAtTheEnd) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    int signal;  // 0: the quit key
    int status;
  } endings[] = {
      {"quit", {"WS1"}, 0, 0},
      {"a signal", {"WS1"}, SIGTERM, 128 + SIGTERM},
      {"the time reached", {"--duration", "3", "WS1"}, -1, 0},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.what);
    TemporaryDirectory dir;
    TerminalSession session({.args = ending.args, .directory = dir.path()});
    session.feedScreen("\x1b]2;the shell's own\x1b\\");
    ASSERT_TRUE(session.waitUntil([&] { return paceTitle(session.title()); }, 20))
        << "title: " << session.title() << "\n"
        << session.screenText();
    // The panel is unchanged: the title is nowhere on it.
    EXPECT_EQ(session.screenText().find("/s"), std::string::npos) << session.screenText();
    if (ending.signal > 0) session.signal(ending.signal);
    if (ending.signal == 0) session.type("q");
    const ExitStatus status = session.waitForExit(30);
    ASSERT_TRUE(status.exited) << session.screenText();
    EXPECT_EQ(status.code, ending.status);
    EXPECT_EQ(session.title(), "the shell's own");
    if (ending.signal <= 0) {
      EXPECT_EQ(session.text(2, 17, 41), "Thank you for using Tav49") << session.screenText();
    }
  }
}

}  // namespace
}  // namespace tav49
