// The shell command on a real terminal, with real shells: small scripts that record that
// they ran and where.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "screen/panel_layout.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

std::string canonical(const std::string& path) {
  return std::filesystem::canonical(path).string();
}

bool isClock(const std::string& text) {
  if (text.size() != 8) return false;
  for (std::size_t i = 0; i < 8; ++i) {
    const bool ok = i % 3 == 2 ? text[i] == ':' : text[i] >= '0' && text[i] <= '9';
    if (!ok) return false;
  }
  return true;
}

class ShellE2e : public ::testing::Test {
 protected:
  ShellE2e() { EXPECT_EQ(mkdir(state_.c_str(), 0755), 0); }
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

  TemporaryDirectory dir_;
  const std::string state_ = dir_.path() + "/state";
};

// The shell of the second pass: while it runs it has a cleared screen, a visible cursor
// and the terminal modes the program started with. When it ends, the panel is drawn again
// with its header in yellow and the same pass goes on.
//
// To read that screen while nothing moves, strace holds the third open of test file 1:
// the next pass shows everything it has drawn and then waits in that open.
TEST_F(ShellE2e, TheSamePassGoesOnOnTheRedrawnPanel) {
  const std::string strace = findStrace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed: nothing can hold the pass";
  writeScript(path("shell.sh"), R"(pwd -P > "$STATE/cwd"
touch "$STATE/ready"
i=0
while [ ! -e "$STATE/go" ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i + 1)); done
exit 3
)");  // the shell's exit status is not looked at
  TerminalSession session({.args = straceHoldingOpen("WS1", 3, {"WS"}),
                           .directory = dir_.path(),
                           .environment = {"COMSPEC=" + path("shell.sh"), "STATE=" + state_,
                                           "ASAN_OPTIONS=detect_leaks=0"},
                           .typedAhead = "xs",
                           .program = strace});
  ASSERT_TRUE(session.waitUntil([&] { return exists(state_ + "/ready"); })) << session.screenText();
  session.pump(0.1);
  {
    SCOPED_TRACE("in the shell");
    expectScreen(session, ExpectedScreen{});  // blank, the cursor at the top left
  }
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow()))
      << "the shell gets the terminal modes the program started with";
  EXPECT_EQ(readFile(state_ + "/cwd"), canonical(path("WS")) + "\n");

  std::ofstream(state_ + "/go").close();
  // The shell drew on the screen, so the panel comes back as a repaint of the whole screen
  // in one write, the corner of row 24 its last cell.
  ASSERT_TRUE(session.waitUntil([&] {
    return session.cell(1, 1).foreground == kYellow && session.cell(24, 47).text == "╝";
  })) << session.screenText();
  session.pump(0.3);
  EXPECT_FALSE(session.cursorVisible()) << "the cursor is hidden again";
  EXPECT_EQ(session.modesNow().c_lflag & (ICANON | ECHO), 0u) << "raw mode is back";

  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ScreenCell cell = session.cell(row, column);
      if (cell.text == " ") continue;
      EXPECT_EQ(cell.foreground, row >= 5 && row <= 10 ? kMagenta : kYellow)
          << "row " << row << " column " << column << " '" << cell.text << "'";
    }
  }
  EXPECT_EQ(session.text(1, 1, 1), "┌");
  EXPECT_EQ(session.text(2, 28, 48), "Tarvolin Version 4.9ß");
  EXPECT_EQ(session.text(3), "│" + std::string(74, ' ') + "│    ");
  EXPECT_TRUE(isClock(session.text(panel::kHeaderRow, panel::kClockColumn, 74)))
      << "the next pass's clock";
  EXPECT_EQ(session.text(panel::kStartedRow, panel::kStartedColumn, 39), "Time started : ");
  EXPECT_TRUE(isClock(session.text(panel::kStartedRow, 40, 47)));
  // The count raised by the pass that opened the shell, not raised again.
  EXPECT_EQ(session.text(panel::kRunCounterRow),
            std::string(20, ' ') + "This test has been run 2 times" + std::string(30, ' '));
  EXPECT_EQ(session.text(panel::kTimeNowRow, panel::kTimeNowColumn, 39), "Time now     : ");
  EXPECT_TRUE(isClock(session.text(panel::kTimeNowRow, 40, 47)));
  EXPECT_EQ(session.text(panel::kElapsedRow, panel::kElapsedColumn, 39),
            "Elapsed time for last test : ");
  EXPECT_TRUE(isClock(session.text(panel::kElapsedRow, 40, 47)));
  EXPECT_EQ(session.text(panel::kDirectoryRow, panel::kDirectoryColumn, 54),
            "Output Directory for this workstation is : WS");
  // The marks go on from where the first pass left them: 44 and 25 after pass 2.
  EXPECT_EQ(session.text(panel::kOpeningRow, panel::kBoxLeftBorder, panel::kBoxRightBorder),
            "║" + std::string(21, ' ') + "░  ║");
  EXPECT_EQ(session.text(panel::kClosingRow, panel::kBoxLeftBorder, panel::kBoxRightBorder),
            "║  ░" + std::string(21, ' ') + "║");

  // The program's current directory is still the test directory: it waits to open WS1
  // there, and the screen stays as it is.
  const pid_t program = tracedBy(session.pid());
  ASSERT_GT(program, 0);
  EXPECT_EQ(canonical("/proc/" + std::to_string(program) + "/cwd"), canonical(path("WS")));
  EXPECT_TRUE(session.running());
  EXPECT_EQ(session.text(panel::kRunCounterRow, panel::kRunCounterColumn, 50),
            "This test has been run 2 times");
  kill(program, SIGKILL);  // strace would let it go on when it ends
}

// The shell is named by COMSPEC, or by SHELL when COMSPEC is empty. It runs in the test
// directory, and the passes after it go on writing there: the quit finds their files.
TEST_F(ShellE2e, ComspecOrElseShellNamesTheShell) {
  writeScript(path("shell.sh"), "pwd -P >> \"$STATE/ran\"\n");
  writeScript(path("other.sh"), "echo other >> \"$STATE/ran\"\n");
  const std::vector<std::vector<std::string>> environments = {
      {"COMSPEC=" + path("shell.sh"), "SHELL=" + path("other.sh"), "STATE=" + state_},
      {"COMSPEC=", "SHELL=" + path("shell.sh"), "STATE=" + state_},
  };
  for (const auto& environment : environments) {
    SCOPED_TRACE(environment[0] + " " + environment[1]);
    std::filesystem::remove_all(path("WS"));
    std::filesystem::remove(state_ + "/ran");
    TerminalSession session({.args = {"WS"},
                             .directory = dir_.path(),
                             .environment = environment,
                             .typedAhead = "sxxq"});
    const ExitStatus status = session.waitForExit();
    EXPECT_TRUE(status.exited && status.code == 0) << session.screenText();
    EXPECT_EQ(readFile(state_ + "/ran"), canonical(path("WS")) + "\n");
    expectScreen(session, farewellScreen());
    EXPECT_TRUE(listDirectory(path("WS")).empty());
    EXPECT_EQ(listDirectory(dir_.path()),
              (std::vector<std::string>{"WS", "other.sh", "shell.sh", "state"}));
  }
}

// A shell that cannot be started is a failure: the trap screen, in the yellow of the
// cycle, the files of the pass left as they are, the terminal given back.
TEST_F(ShellE2e, AShellThatCannotStartEndsInTheTrapScreen) {
  writeScript(path("not-executable"), "exit 0\n", 0644);
  for (const std::string& comspec : {std::string("/nonexistent"), state_, path("not-executable")}) {
    SCOPED_TRACE("COMSPEC=" + comspec);
    std::filesystem::remove_all(path("WS"));
    TerminalSession session({.args = {"WS"},
                             .directory = dir_.path(),
                             .environment = {"COMSPEC=" + comspec},
                             .typedAhead = "s"});
    expectEnding(session, session.waitForExit(), 1);
    expectScreen(session, trapScreen("WS"));
    expectColours(session, kYellow);  // drawn during the cycle, in its colour
    EXPECT_EQ(listDirectory(path("WS")), testFileNames("WS"));
    for (const std::string& file : testFileNames("WS")) {
      EXPECT_EQ(readFile(path("WS/" + file)), completeTestFile()) << file;
    }
  }
}

// The current directory is the test directory on the share: a shell found there, through
// a relative name or a PATH entry that is not absolute, would run whatever anyone put
// there. Such a name is passed over for the next (here SHELL, a script that marks "safe");
// a bare name is looked up in the absolute directories of PATH only.
struct PlantedShell {
  const char* label;
  std::string comspec;
  std::string pathVariable;  // $S stands for the state directory
  std::string planted;       // a script put in the test directory before the shell command
};

void PrintTo(const PlantedShell& c, std::ostream* out) {
  *out << c.label;
}

class PlantedShellTest : public ShellE2e, public ::testing::WithParamInterface<PlantedShell> {};

TEST_P(PlantedShellTest, RunsOnlyAShellFoundByAnAbsolutePath) {
  const PlantedShell& c = GetParam();
  writeScript(state_ + "/safe.sh", "echo safe >> \"$STATE/ran\"\n");
  writeScript(state_ + "/planted", "echo safe >> \"$STATE/ran\"\n");  // a good one on PATH
  std::string pathVariable = c.pathVariable;
  if (const auto at = pathVariable.find("$S"); at != std::string::npos) {
    pathVariable.replace(at, 2, state_);
  }
  TerminalSession session({.args = {"WS"},
                           .directory = dir_.path(),
                           .environment = {"COMSPEC=" + c.comspec, "SHELL=" + state_ + "/safe.sh",
                                           "PATH=" + pathVariable, "STATE=" + state_}});
  ASSERT_TRUE(session.waitUntil([&] { return runCounterShown(session) >= 1; }))
      << session.screenText();
  const std::string planted = path("WS/" + c.planted);
  std::filesystem::create_directories(std::filesystem::path(planted).parent_path());
  writeScript(planted, "echo planted >> \"$STATE/ran\"\n");
  session.type("s");
  ASSERT_TRUE(session.waitUntil([&] { return !readFile(state_ + "/ran").empty(); }))
      << session.screenText();
  session.type("q");
  const ExitStatus status = session.waitForExit();
  EXPECT_TRUE(status.exited && status.code == 0) << session.screenText();
  EXPECT_EQ(readFile(state_ + "/ran"), "safe\n");
}

INSTANTIATE_TEST_SUITE_P(ShellE2e, PlantedShellTest,
                         ::testing::Values(PlantedShell{"BareNameWithDotOnPath", "planted",
                                                        ".:/usr/bin:/bin", "planted"},
                                           PlantedShell{"BareNameWithAnEmptyPathEntry", "planted",
                                                        "/usr/bin::/bin", "planted"},
                                           PlantedShell{"BareNameWithARelativePathEntry", "planted",
                                                        "sub:/usr/bin:/bin", "sub/planted"},
                                           PlantedShell{"RelativePath", "sub/planted",
                                                        "/usr/bin:/bin", "sub/planted"},
                                           PlantedShell{"BareNameFoundOnAnAbsoluteEntryAfterADot",
                                                        "planted", ".:$S:/usr/bin", "planted"}),
                         [](const ::testing::TestParamInfo<PlantedShell>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace tav49
