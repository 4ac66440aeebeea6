// Start-up seen on a real terminal: the argument screens, the test directory, the trap.
#include <gtest/gtest.h>

#include "terminal_session.h"

namespace tav49::testing {
namespace {

TEST(StartupE2e, NoArgumentShowsTheSyntaxScreen) {
  TemporaryDirectory dir;
  TerminalSession session({.args = {}, .directory = dir.path()});
  const ExitStatus status = session.waitForExit();
  ASSERT_TRUE(status.exited) << session.screenText();
  EXPECT_EQ(status.code, 2);
  EXPECT_EQ(session.text(2, 8, 50), " Syntax is : Tav49 filename Eg : Tav49 Test");
  EXPECT_EQ(session.cursorRow(), 23);
  EXPECT_EQ(session.cursorColumn(), 1);
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow()));
  EXPECT_TRUE(listDirectory(dir.path()).empty());
}

}  // namespace
}  // namespace tav49::testing
