// The pass cycle on a real terminal: the passes driven by keys typed ahead, the activity
// indicators pass by pass, the quit and shell keys, the test files on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "expected_screens.h"
#include "screen/panel_layout.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

using Screen = std::vector<std::string>;  // rows 1 to 25; [0] unused

// The screen after each pass of a finished run, by pass number.
//
// What a pass leaves stays on the terminal only until the next pass draws over it, so it
// is read from the recorded output instead: two emulators are fed the output in lockstep,
// one byte apart. A pass's last changes (its run counter, times and marks) reach the
// terminal in the same write as the next pass's date and clock, and the renderer sends
// the changes of a write from the top down. So the next pass's run counter on row 13, or
// the clear of the farewell screen, which changes row 1, is the first change after the
// screen a pass left: when a byte changes row 1 or row 13 in the emulator ahead, the one
// behind shows the screen of the pass whose counter it shows (row 2 may already hold the
// next pass's date and clock). Each pass is taken once, in order, so a half-written
// counter (19 becoming 29 on its way to 20) is never taken for a pass of its own.
std::map<int, Screen> screensAfterPasses(const std::string& output) {
  std::map<int, Screen> screens;
  EmulatedScreen ahead;
  EmulatedScreen behind;
  for (const char& byte : output) {
    ahead.feed(std::string_view(&byte, 1));
    const bool changed = (ahead.touched(1) && ahead.text(1) != behind.text(1)) ||
                         (ahead.touched(panel::kRunCounterRow) &&
                          ahead.text(panel::kRunCounterRow) != behind.text(panel::kRunCounterRow));
    if (changed) {
      const long pass = runCounterShown(behind);
      if (pass == static_cast<int>(screens.size()) + 1) {
        Screen& screen = screens[pass];
        screen.push_back("");
        for (int row = 1; row <= 25; ++row) screen.push_back(behind.text(row));
      }
    }
    behind.feed(std::string_view(&byte, 1));
  }
  return screens;
}

std::string describe(const std::map<int, Screen>& screens) {
  std::string text = std::to_string(screens.size()) + " passes shown";
  if (!screens.empty()) text += ", the last of them " + std::to_string(screens.rbegin()->first);
  return text;
}

// The cells 23 to 46 inside a speed box with the mark at one column; 0: no mark.
std::string boxInside(int mark) {
  std::string inside;
  for (int column = 23; column <= 46; ++column) inside += column == mark ? "░" : " ";
  return inside;
}

class PassCycleE2e : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

  TemporaryDirectory dir_;
};

// One run of 506 passes and a quit in pass 507 gives every pass up to where both
// indicator cycles end together.
TEST_F(PassCycleE2e, IndicatorsStepOneColumnPerPassOnTheirOwnCycles) {
  TerminalSession session(
      {.args = {"WS"}, .directory = dir_.path(), .typedAhead = std::string(506, 'x') + "q"});
  const ExitStatus status = session.waitForExit(60);
  expectEnding(session, status, 0);
  const std::map<int, Screen> screens = screensAfterPasses(session.output());
  ASSERT_EQ(screens.size(), 506u) << describe(screens);
  ASSERT_EQ(screens.rbegin()->first, 506);

  struct Case {
    int pass;
    int opening;  // column of the opening mark, 0: its box is empty
    int closing;
  };
  const std::vector<Case> cases = {
      {1, 45, 24}, {2, 44, 25},  {21, 25, 44}, {22, 24, 0},   {23, 0, 24}, {24, 45, 25},
      {44, 25, 0}, {45, 24, 24}, {46, 0, 25},  {505, 24, 44}, {506, 0, 0},
  };
  for (const Case& c : cases) {
    const Screen& screen = screens.at(c.pass);
    EXPECT_EQ(screen[20],
              "  Opening file speed ║" + boxInside(c.opening) + "║" + std::string(33, ' '))
        << "after pass " << c.pass;
    EXPECT_EQ(screen[23],
              "  Closing file speed ║" + boxInside(c.closing) + "║" + std::string(33, ' '))
        << "after pass " << c.pass;
  }

  // The marks never touch the borders or any other row of the boxes, and both boxes are
  // empty together only after pass 23 x 22 = 506.
  const std::string top = std::string(21, ' ') + "╔" + repeat(24, "═") + "╗" + std::string(33, ' ');
  const std::string bottom =
      std::string(21, ' ') + "╚" + repeat(24, "═") + "╝" + std::string(33, ' ');
  for (const auto& [pass, screen] : screens) {
    EXPECT_EQ(screen[19], top) << "after pass " << pass;
    EXPECT_EQ(screen[21], bottom) << "after pass " << pass;
    EXPECT_EQ(screen[22], top) << "after pass " << pass;
    EXPECT_EQ(screen[24], bottom) << "after pass " << pass;
    const bool openingEmpty = screen[20].find("░") == std::string::npos;
    const bool closingEmpty = screen[23].find("░") == std::string::npos;
    EXPECT_EQ(openingEmpty && closingEmpty, pass == 506) << "after pass " << pass;
  }
}

// Every key is taken by one pass: q alone quits in the first pass, before it shows any
// count; each other key before it adds one pass.
TEST_F(PassCycleE2e, KeysTypedAheadAreTakenOnePerPass) {
  struct Case {
    std::string keys;
    int passesShown;
  };
  const std::vector<Case> cases = {
      {"q", 0},        // quits in the first pass
      {"xq", 1},       // one pass later
      {"xxxq", 3},     // three passes later
      {"\x1bOSq", 1},  // F4 is one key, and never the S of its last byte
      {"\x1b[Aq", 1},  // cursor up: one key
      {"éq", 1},       // one character of two bytes: one key
  };
  for (const Case& c : cases) {
    TemporaryDirectory dir;
    TerminalSession session({.args = {"WS"}, .directory = dir.path(), .typedAhead = c.keys});
    const ExitStatus status = session.waitForExit();
    SCOPED_TRACE("keys " + ::testing::PrintToString(c.keys));
    expectEnding(session, status, 0);
    const std::map<int, Screen> screens = screensAfterPasses(session.output());
    EXPECT_EQ(static_cast<int>(screens.size()), c.passesShown) << describe(screens);
  }
}

TEST_F(PassCycleE2e, QuitShowsTheFarewellAndDeletesTheTestFiles) {
  for (const std::string keys : {"q", "Q", "xxQ"}) {
    TemporaryDirectory dir;
    TerminalSession session({.args = {"WS"}, .directory = dir.path(), .typedAhead = keys});
    const ExitStatus status = session.waitForExit();
    SCOPED_TRACE("keys " + keys);
    expectEnding(session, status, 0);
    expectScreen(session, farewellScreen());
    expectColours(session, kYellow);  // drawn during the cycle, in its colour
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"WS"});
    EXPECT_TRUE(listDirectory(dir.path() + "/WS").empty());
  }
}

TEST_F(PassCycleE2e, SmallAndCapitalSOpenTheShell) {
  struct Case {
    std::string keys;
    int shells;
  };
  const std::vector<Case> cases = {{"sq", 1}, {"Sq", 1}, {"sxSq", 2}, {"xq", 0}};
  for (const Case& c : cases) {
    TemporaryDirectory dir;
    const std::string log = dir.path() + "/shells.log";
    writeScript(dir.path() + "/shell.sh", "echo ran >> \"$LOG\"\n");
    TerminalSession session({.args = {"WS"},
                             .directory = dir.path(),
                             .environment = {"COMSPEC=" + dir.path() + "/shell.sh", "LOG=" + log},
                             .typedAhead = c.keys});
    const ExitStatus status = session.waitForExit();
    SCOPED_TRACE("keys " + c.keys);
    expectEnding(session, status, 0);
    std::string expected;
    for (int i = 0; i < c.shells; ++i) expected += "ran\n";
    EXPECT_EQ(readFile(log), expected);
    expectScreen(session, farewellScreen());
  }
}

// The quit deletes the 15 test files and nothing else: what the operator made in the test
// directory from the shell stays, extension-less or not.
TEST_F(PassCycleE2e, TheQuitKeepsWhatTheOperatorMadeInTheTestDirectory) {
  const std::vector<std::string> kept = {"DIR", "NOTES", "WS", "WS1.TXT", "WS16", "ws1"};
  writeScript(path("shell.sh"),
              "for f in NOTES WS WS16 ws1 WS1.TXT; do echo keep > \"$f\"; done\nmkdir DIR\n");
  TerminalSession session({.args = {"WS"},
                           .directory = dir_.path(),
                           .environment = {"COMSPEC=" + path("shell.sh")},
                           .typedAhead = "sq"});
  const ExitStatus status = session.waitForExit();
  expectEnding(session, status, 0);
  expectScreen(session, farewellScreen());
  EXPECT_EQ(listDirectory(path("WS")), kept);
  for (const std::string& file : kept) {
    if (file != "DIR") {
      EXPECT_EQ(readFile(path("WS/" + file)), "keep\n") << file;
    }
  }
}

// After any complete pass each test file holds the test line three times and nothing
// else, under the name in capitals. The files are read while the program waits for the
// shell, when no pass is writing: after the first pass and after the fifth.
TEST_F(PassCycleE2e, EveryCompletePassLeavesFifteenFilesOfTheTestLineThreeTimes) {
  const std::string state = path("state");
  ASSERT_EQ(mkdir(state.c_str(), 0755), 0);
  // Each run of the shell tells that it has started and waits until it may end.
  writeScript(path("shell.sh"), R"(n=$(( $(cat "$STATE/count" 2>/dev/null || echo 0) + 1 ))
echo $n > "$STATE/count"
touch "$STATE/ready$n"
i=0
while [ ! -e "$STATE/go$n" ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i + 1)); done
)");
  TerminalSession session({.args = {"ws"},
                           .directory = dir_.path(),
                           .environment = {"COMSPEC=" + path("shell.sh"), "STATE=" + state},
                           .typedAhead = "sxxxsq"});
  const std::vector<std::string> files = testFileNames("WS");
  for (int shell : {1, 2}) {
    SCOPED_TRACE("in shell " + std::to_string(shell));
    const std::string ready = state + "/ready" + std::to_string(shell);
    ASSERT_TRUE(session.waitUntil([&] { return exists(ready); })) << session.screenText();
    EXPECT_EQ(listDirectory(path("ws")), files);
    for (const std::string& file : files) {
      EXPECT_EQ(readFile(path("ws/" + file)), completeTestFile()) << file;
    }
    std::ofstream(state + "/go" + std::to_string(shell)).close();
  }
  const ExitStatus status = session.waitForExit();
  expectEnding(session, status, 0);
  EXPECT_EQ(listDirectory(dir_.path()), (std::vector<std::string>{"shell.sh", "state", "ws"}));
  EXPECT_TRUE(listDirectory(path("ws")).empty());
}

}  // namespace
}  // namespace tav49
