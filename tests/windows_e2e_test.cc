// tav49.exe under wine in a pseudo-terminal: wine draws the console the program writes
// through the console API onto the terminal, and libvterm reads it back as on POSIX. The
// keys are typed into the terminal, where wine's console takes them as key events.
#include "windows_e2e.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "expected_panel.h"
#include "expected_screens.h"
#include "scoped_mount.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

// wine shows the console's own colours, light grey on black (attribute 07), in the
// terminal's default colours: for the checks they are grey on black.
template <typename Screen>
class InConsoleColours {
 public:
  explicit InConsoleColours(const Screen& screen) : screen_(screen) {}
  ScreenCell cell(int row, int column) const {
    ScreenCell cell = screen_.cell(row, column);
    if (cell.foreground == -1) cell.foreground = kGrey;
    if (cell.background == -1) cell.background = 0;
    return cell;
  }
  std::string text(int row, int first = 1, int last = 80) const {
    return screen_.text(row, first, last);
  }
  std::string screenText() const { return screen_.screenText(); }

 private:
  const Screen& screen_;
};

template <typename Screen>
void expectConsoleColours(const Screen& shown, int foreground) {
  expectColours(InConsoleColours<Screen>(shown), foreground);
}

// Whether the farewell's clear has begun: the panel's top left corner, once drawn, is gone.
auto panelCleared() {
  return [drawn = false](const EmulatedScreen& screen) mutable {
    const bool corner = screen.cell(1, 1).text == "┌";
    if (corner) drawn = true;
    return drawn && !corner;
  };
}

TEST_F(WindowsE2e, TheFirstPanelCellByCellWithColours) {
  const std::string name = "Ws01ab";
  std::ofstream(path("keys")) << "xq";
  SessionOptions run = options({name});
  run.beforeExec = keysFromFile(path("keys"));
  TerminalSession session(run);
  expectStatus(session, 0);
  const auto shown = screenBefore(session.output(), panelCleared());
  ASSERT_NE(shown, nullptr) << "the panel was never cleared\n" << session.screenText();

  std::vector<Item> items = firstDrawing(name);
  items.insert(items.end(), kRowTwoFields.begin(), kRowTwoFields.end());
  items.insert(items.end(), kFirstPassFields.begin(), kFirstPassFields.end());
  const std::vector<std::string> wrong =
      differences(InConsoleColours<EmulatedScreen>(*shown), layOut(items));
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " cells differ, among them:\n"
                             << firstFew(wrong) << shown->screenText();
  EXPECT_FALSE(shown->cursorVisible()) << "the cursor is hidden while the test runs";
}

// N-1 keys and a q make N passes: the panel the quit clears shows N-1 finished ones (the
// quit comes before its pass's counter). Then the farewell, the test files deleted.
TEST_F(WindowsE2e, KeysTypedAheadMakeThatManyPassesAndQDeletesTheFiles) {
  for (int passes : {1, 2, 5}) {
    SCOPED_TRACE(std::to_string(passes) + " passes");
    TemporaryDirectory dir;
    const std::string keys = dir.path() + "/keys";
    std::ofstream(keys) << std::string(passes - 1, 'x') + "q";
    SessionOptions run = options({"WS"});
    run.directory = dir.path();
    run.beforeExec = keysFromFile(keys);
    TerminalSession session(run);
    expectStatus(session, 0);
    expectScreen(session, farewellScreen());
    expectConsoleColours(session, kYellow);
    const auto shown = screenBefore(session.output(), panelCleared());
    ASSERT_NE(shown, nullptr) << session.screenText();
    EXPECT_EQ(runCounterShown(*shown), passes == 1 ? -1 : passes - 1) << shown->screenText();
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"WS", "keys"}));
    EXPECT_TRUE(listDirectory(dir.path() + "/WS").empty());
  }
}

// Keys typed into the terminal reach the program as console key events, one per pass.
TEST_F(WindowsE2e, KeysTypedIntoTheTerminalAreTakenOnePerPass) {
  TerminalSession session(options({"WS"}, "xxq"));
  expectStatus(session, 0);
  expectScreen(session, farewellScreen());
  const auto shown = screenBefore(session.output(), panelCleared());
  ASSERT_NE(shown, nullptr) << session.screenText();
  // wine's console may take the keys some passes after the start: at least two passes
  // took an x before the q.
  EXPECT_GE(runCounterShown(*shown), 2) << shown->screenText();
  EXPECT_TRUE(listDirectory(path("WS")).empty());
}

// The third pass opens the shell (wine's cmd.exe) on the console: the 15 test files then
// hold what three complete passes leave. After "exit" the panel is back and a q quits.
TEST_F(WindowsE2e, TheShellTakesTheConsoleAndGivesItBackAfterThreePasses) {
  TerminalSession session(options({"ws"}, "xxs"));
  ASSERT_TRUE(session.waitUntil(
      [&] { return session.screenText().find("\\ws>") != std::string::npos; }, kSeconds))
      << "no shell prompt\n"
      << session.screenText();
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(listDirectory(path("ws")), testFileNames("WS"));
  for (const std::string& file : testFileNames("WS")) {
    const std::string bytes = readFile(path("ws/" + file));
    EXPECT_EQ(bytes.size(), 168u) << file;
    EXPECT_EQ(bytes, completeTestFile()) << file;
  }
  session.type("exit\r");
  ASSERT_TRUE(
      session.waitForText(panel::kQuitHintRow, panel::kQuitHintColumn, "Press Q to QUIT", kSeconds))
      << session.screenText();
  ASSERT_TRUE(session.waitUntil([&] { return !session.cursorVisible(); }, kSeconds));
  session.type("q");
  expectStatus(session, 0);
  expectScreen(session, farewellScreen());
  EXPECT_TRUE(listDirectory(path("ws")).empty());
}

TEST_F(WindowsE2e, AnExistingDirectoryShowsTheTrapScreenAndStaysAsItWas) {
  ASSERT_EQ(mkdir(path("WS").c_str(), 0755), 0);
  std::ofstream(path("WS/KEEP")) << "left by an earlier run\n";
  TerminalSession session(options({"WS"}, "q"));
  expectStatus(session, 1);
  expectScreen(session, trapScreen("WS"));
  expectConsoleColours(session, kGrey);
  // The cause in the system's words, on standard error after the screen is given back.
  const std::string& errors = session.errors();
  EXPECT_EQ(errors.rfind("Tav49: error 183: ", 0), 0u) << errors;
  EXPECT_NE(errors.find(" (make directory WS)\n"), std::string::npos) << errors;
  EXPECT_EQ(listDirectory(path("WS")), std::vector<std::string>{"KEEP"});
  EXPECT_EQ(readFile(path("WS/KEEP")), "left by an earlier run\n");
}

// Device names would open a device instead of a directory, and these characters have a
// meaning in a Windows path: the trap screen, the cause line naming the name, and nothing
// is made.
TEST_F(WindowsE2e, DeviceNamesAndCharactersWindowsForbidsAreRefused) {
  const std::vector<std::string> names = {
      "CON", "NUL", "COM1", "a:b",  "con  ", "Lpt9", "AUX", "PRN",
      "COM",  // its first test file would be the port COM1
      "a<b", "a>b", "a\"b", "a\\b", "a|b",   "a?b",  "a*b", "a.b",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE("name " + name);
    TemporaryDirectory dir;
    SessionOptions run = options({name}, "q");
    run.directory = dir.path();
    TerminalSession session(run);
    expectStatus(session, 1);
    expectScreen(session, trapScreen(name));
    EXPECT_EQ(session.errors(), "Tav49: error 123: invalid name (make directory " + name + ")\n");
    EXPECT_TRUE(listDirectory(dir.path()).empty());
  }
}

TEST_F(WindowsE2e, TheSyntaxAndNameTooLongScreensEndWithTheUsageStatus) {
  struct Case {
    std::vector<std::string> args;
    ExpectedScreen screen;
  };
  const std::vector<Case> cases = {
      {{}, syntaxScreen()},
      {{"   "}, syntaxScreen()},
      {{"ABCDEFG"}, nameTooLongScreen()},
      {{"äöüäöüä"}, nameTooLongScreen()},  // seven characters of code page 437
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("arguments " + ::testing::PrintToString(c.args));
    TemporaryDirectory dir;
    SessionOptions run = options(c.args);
    run.directory = dir.path();
    TerminalSession session(run);
    expectStatus(session, 2);
    expectScreen(session, c.screen);
    expectConsoleColours(session, kGrey);
    EXPECT_TRUE(listDirectory(dir.path()).empty());
  }
}

// A name of six code page 437 characters is made as typed, in UTF-16 on the Windows side.
TEST_F(WindowsE2e, ANameOutsideAsciiIsMadeAsTyped) {
  TerminalSession session(options({"äöüÄÖÜ"}, "q"));
  expectStatus(session, 0);
  EXPECT_EQ(listDirectory(dir_.path()), std::vector<std::string>{"äöüÄÖÜ"});
}

// A console window smaller than the panel: one line, status 1, nothing drawn or made.
TEST_F(WindowsE2e, AConsoleSmallerThan80x25RefusesToStart) {
  SessionOptions run = options({"WS"}, "q");
  run.rows = 24;
  TerminalSession session(run);
  expectStatus(session, 1);
  EXPECT_NE(session.errors().find("it needs at least 80x25"), std::string::npos)
      << session.errors();
  EXPECT_TRUE(listDirectory(dir_.path()).empty());
}

// With standard output on a file, not the console, a refused name is also told on one
// line of standard error.
TEST_F(WindowsE2e, ARefusedNameIsToldOnStandardErrorWhenTheOutputIsNoConsole) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{}, "Tav49: no name given (see tav49 --help)\n"},
      {{"ABCDEFG"}, "Tav49: the name is 7 characters long, more than 6 (see tav49 --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    SessionOptions run = options(c.args);
    run.beforeExec = [screen = path("screen")] {
      const int fd = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, 1) < 0) _exit(125);
      close(fd);
    };
    TerminalSession session(run);
    const ExitStatus status = session.waitForExit(kSeconds);
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 2);
    EXPECT_EQ(session.errors(), c.line);
    EXPECT_FALSE(exists(path("WS")));
  }
}

TEST_F(WindowsE2e, HelpAndVersionPrintAndMakeNothing) {
  for (const std::string option : {"--help", "-h", "--version", "-V"}) {
    SCOPED_TRACE(option);
    SessionOptions run = options({option});
    run.rows = 60;  // the whole help text
    TerminalSession session(run);
    expectStatus(session, 0);
    const bool help = option == "--help" || option == "-h";
    const std::string first = help ? "Usage: tav49 [OPTION]... NAME" : "tav49 " TAV49_VERSION;
    EXPECT_NE(session.screenText().find(first), std::string::npos) << session.screenText();
    EXPECT_TRUE(listDirectory(dir_.path()).empty());
  }
}

}  // namespace
}  // namespace tav49
