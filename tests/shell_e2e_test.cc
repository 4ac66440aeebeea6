// The shell command on a real terminal, with real shells: small scripts that record that
// they ran and where.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "terminal_session.h"

namespace tav49::testing {
namespace {

constexpr int kMagenta = 5;
constexpr int kYellow = 14;

const std::string kTestLine =
    "\"1234567890"
    "09876543211234567"
    "6789098765433456789"
    "123456\"\r\n";

void writeScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), mode);
}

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

std::vector<std::string> testFileNames() {
  std::vector<std::string> names;
  for (int k = 1; k <= 15; ++k) names.push_back("WS" + std::to_string(k));
  std::sort(names.begin(), names.end());
  return names;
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
// To read that screen while nothing moves, the script puts a FIFO in place of test file 1
// before it ends: the next pass shows everything it has drawn and then waits in the
// opening of that file until someone reads it, which nobody does.
TEST_F(ShellE2e, TheSamePassGoesOnOnTheRedrawnPanel) {
  writeScript(path("shell.sh"), R"(pwd -P > "$STATE/cwd"
touch "$STATE/ready"
i=0
while [ ! -e "$STATE/go" ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i + 1)); done
rm -f WS1 && mkfifo WS1
exit 3
)");  // the shell's exit status is not looked at
  TerminalSession session({.args = {"WS"},
                           .directory = dir_.path(),
                           .environment = {"COMSPEC=" + path("shell.sh"), "STATE=" + state_},
                           .typedAhead = "xs"});
  ASSERT_TRUE(session.waitUntil([&] { return exists(state_ + "/ready"); })) << session.screenText();
  session.pump(0.1);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(session.text(row), std::string(80, ' ')) << "in the shell, row " << row;
  }
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.cursorRow(), 1);
  EXPECT_EQ(session.cursorColumn(), 1);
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
  EXPECT_TRUE(isClock(session.text(2, 67, 74))) << "the next pass's clock";
  EXPECT_EQ(session.text(12, 25, 39), "Time started : ");
  EXPECT_TRUE(isClock(session.text(12, 40, 47)));
  // The count raised by the pass that opened the shell, not raised again.
  EXPECT_EQ(session.text(13),
            std::string(20, ' ') + "This test has been run 2 times" + std::string(30, ' '));
  EXPECT_EQ(session.text(14, 25, 39), "Time now     : ");
  EXPECT_TRUE(isClock(session.text(14, 40, 47)));
  EXPECT_EQ(session.text(15, 11, 39), "Elapsed time for last test : ");
  EXPECT_TRUE(isClock(session.text(15, 40, 47)));
  EXPECT_EQ(session.text(16, 10, 54), "Output Directory for this workstation is : WS");
  // The marks go on from where the first pass left them: 44 and 25 after pass 2.
  EXPECT_EQ(session.text(20, 22, 47), "║" + std::string(21, ' ') + "░  ║");
  EXPECT_EQ(session.text(23, 22, 47), "║  ░" + std::string(21, ' ') + "║");

  // The program's current directory is still the test directory: it waits to open WS1
  // there, and the screen stays as it is.
  EXPECT_EQ(canonical("/proc/" + std::to_string(session.pid()) + "/cwd"), canonical(path("WS")));
  EXPECT_TRUE(session.running());
  EXPECT_EQ(session.text(13, 21, 50), "This test has been run 2 times");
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
    EXPECT_EQ(session.text(2, 17, 41), "Thank you for using Tav49");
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
    const ExitStatus status = session.waitForExit();
    EXPECT_TRUE(status.exited) << session.screenText();
    EXPECT_EQ(status.code, 1) << session.screenText();
    EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow()));
    EXPECT_TRUE(session.cursorVisible());
    const std::vector<std::string> rows = {
        std::string(23, ' ') + "I have a problem !!" + std::string(38, ' '),
        std::string(80, ' '),
        "Please make sure that your output file name is a VALID dos non reserved word.   ",
        "Tav49 is trying to create a subdirectory called WS" + std::string(30, ' '),
        "The error could also be that WS already exists, if so please remove it" +
            std::string(10, ' '),
    };
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(session.text(row), row <= 5 ? rows[row - 1] : std::string(80, ' '))
          << "row " << row;
      for (int column = 1; column <= 80; ++column) {
        const ScreenCell cell = session.cell(row, column);
        if (cell.text != " ") {
          EXPECT_EQ(cell.foreground, kYellow) << row << "," << column;
        }
      }
    }
    EXPECT_EQ(session.cursorRow(), 5);
    EXPECT_EQ(session.cursorColumn(), 71);
    EXPECT_EQ(listDirectory(path("WS")), testFileNames());
    for (const std::string& file : testFileNames()) {
      EXPECT_EQ(readFile(path("WS/" + file)), kTestLine + kTestLine + kTestLine) << file;
    }
  }
}

}  // namespace
}  // namespace tav49::testing
