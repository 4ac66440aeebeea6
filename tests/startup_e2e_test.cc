// Start-up seen on a real terminal: the argument screens, the test directory, the trap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

// Every ending at start-up gives the terminal back as it was, with the cursor shown, and
// draws its screen in the start-up colours: light grey on black.
void expectStartupScreen(TerminalSession& session, int code, const ExpectedScreen& screen) {
  expectEnding(session, session.waitForExit(), code);
  expectScreen(session, screen);
  expectColours(session, kGrey);
}

std::string print(const std::vector<std::string>& args) {
  return ::testing::PrintToString(args);
}

TEST(StartupE2e, NoNameShowsTheSyntaxScreen) {
  const std::vector<std::vector<std::string>> cases = {{}, {"   "}, {" ", " "}, {""}};
  for (const auto& args : cases) {
    SCOPED_TRACE("arguments " + print(args));
    TemporaryDirectory dir;
    TerminalSession session({.args = args, .directory = dir.path()});
    expectStartupScreen(session, 2, syntaxScreen());
    EXPECT_TRUE(listDirectory(dir.path()).empty());
  }
}

TEST(StartupE2e, ANameOfMoreThanSixCharactersShowsTheNameTooLongScreen) {
  const std::vector<std::vector<std::string>> cases = {
      {"ABCDEFG"},     // seven letters
      {"ABCDE  "},     // trailing blanks count
      {"ABCDE", " "},  // the arguments joined by a blank: "ABCDE" and two blanks
      {"  ABCDEFG"},   // leading blanks do not count, the rest does
      {"äöüäöüä"},     // seven characters, fourteen bytes
  };
  for (const auto& args : cases) {
    SCOPED_TRACE("arguments " + print(args));
    TemporaryDirectory dir;
    TerminalSession session({.args = args, .directory = dir.path()});
    expectStartupScreen(session, 2, nameTooLongScreen());
    EXPECT_TRUE(listDirectory(dir.path()).empty());
  }
}

// An accepted name is made into the test directory as typed; a q ends the run in its
// first pass, which leaves the directory empty.
TEST(StartupE2e, ANameOfOneToSixCharactersIsMadeIntoTheTestDirectory) {
  struct Case {
    std::vector<std::string> args;
    std::string directory;
  };
  const std::vector<Case> cases = {
      {{"ABCDEF"}, "ABCDEF"},
      {{"abcdef"}, "abcdef"},
      {{"AB", "CD"}, "AB CD"},  // two words form one name, the blank in it
      {{"  WS"}, "WS"},
      {{"WS  "}, "WS  "},
      {{"X"}, "X"},
      {{"äöüäöü"}, "äöüäöü"},  // six characters of code page 437, twelve bytes of UTF-8
      // Only words that begin with "--", and -h and -V, are options: one dash is a name,
      // and after "--" so is any word.
      {{"-A"}, "-A"},
      {{"-"}, "-"},
      {{"--", "--X"}, "--X"},
      {{"--passes", "1", "--", "--"}, "--"},
      {{"--", "-h"}, "-h"},  // after "--", an answer's word is a name
      {{"--", "-V"}, "-V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("arguments " + print(c.args));
    TemporaryDirectory dir;
    TerminalSession session({.args = c.args, .directory = dir.path(), .typedAhead = "q"});
    expectEnding(session, session.waitForExit(), 0);
    expectScreen(session, farewellScreen());
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{c.directory});
    EXPECT_TRUE(listDirectory(dir.path() + "/" + c.directory).empty());
  }
}

TEST(StartupE2e, AnExistingDirectoryShowsTheTrapScreenAndStaysAsItWas) {
  TemporaryDirectory dir;
  const std::string existing = dir.path() + "/WS";
  ASSERT_EQ(mkdir(existing.c_str(), 0755), 0);
  std::ofstream(existing + "/KEEP") << "left by an earlier run\n";
  // Times far in the past, so that any change to the directory or the file shows.
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (existing + "/KEEP").c_str(), past, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, existing.c_str(), past, 0), 0);

  TerminalSession session({.args = {"WS"}, .directory = dir.path(), .typedAhead = "q"});
  expectStartupScreen(session, 1, trapScreen("WS"));

  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"WS"});
  EXPECT_EQ(listDirectory(existing), std::vector<std::string>{"KEEP"});
  EXPECT_EQ(readFile(existing + "/KEEP"), "left by an earlier run\n");
  for (const std::string& path : {existing, existing + "/KEEP"}) {
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, past[1].tv_sec) << path;
  }
}

// No name reaches outside the current directory, and a name the file system would be given
// in another form than typed is refused: the trap screen, and nothing made anywhere. The
// program runs in a directory inside another, with a directory "a" beside it, so that
// "a/b" and "../x" could be made if they were not refused.
TEST(StartupE2e, ANameThatWouldLeaveTheDirectoryShowsTheTrapScreenAndMakesNothing) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"a/b", "a/b"},     // into the directory beside it
      {"../x", "../x"},   // into the parent
      {"..", ".."},       // the parent itself
      {".", "."},         // the current directory itself
      {"a/", "a/"},       // the directory beside it
      {"a\377b", "a?b"},  // not UTF-8
      {"a€b", "a?b"},     // no code page 437 form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("name " + ::testing::PrintToString(c.name));
    TemporaryDirectory outer;
    const std::string inner = outer.path() + "/in";
    ASSERT_EQ(mkdir(inner.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((inner + "/a").c_str(), 0755), 0);
    TerminalSession session({.args = {c.name}, .directory = inner, .typedAhead = "q"});
    expectStartupScreen(session, 1, trapScreen(c.shown));
    EXPECT_EQ(listDirectory(outer.path()), std::vector<std::string>{"in"});
    EXPECT_EQ(listDirectory(inner), std::vector<std::string>{"a"});
    EXPECT_TRUE(listDirectory(inner + "/a").empty());
  }
}

// An escape byte in the name is drawn as its code page 437 glyph, never sent to the
// terminal: nothing is cleared and the cursor does not jump. The directory exists, so the
// trap screen shows the name twice.
TEST(StartupE2e, AnEscapeInTheNameIsDrawnAsItsGlyph) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"a\x1b[2Jb", "a←[2Jb"},  // would clear the screen
      {"a\x1b[Hb", "a←[Hb"},    // would move the cursor home
      {"\033c", "←c"},          // would reset the terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("name " + ::testing::PrintToString(c.name));
    TemporaryDirectory dir;
    ASSERT_EQ(mkdir((dir.path() + "/" + c.name).c_str(), 0755), 0);
    TerminalSession session({.args = {c.name}, .directory = dir.path(), .typedAhead = "q"});
    expectStartupScreen(session, 1, trapScreen(c.shown));
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{c.name});
  }
}

TEST(StartupE2e, HelpAndVersionPrintToStandardOutputAndMakeNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const std::string usage = "Usage: tav49 [OPTION]... NAME";
  const std::string version = "tav49 4.9";
  const std::vector<Case> cases = {
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"--version"}, version},
      {{"-V"}, version},
      {{"--version", "--help"}, version},  // the first of them wins
      {{"-h", "WS"}, usage},
      {{"--passes", "5", "-h", "WS"}, usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(print(c.args));
    TemporaryDirectory dir;
    TerminalSession session({.args = c.args, .directory = dir.path()});
    expectEnding(session, session.waitForExit(), 0);
    const std::string& output = session.output();
    EXPECT_EQ(output.substr(0, c.firstLine.size() + 2), c.firstLine + "\r\n") << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "nothing is drawn";
    EXPECT_TRUE(listDirectory(dir.path()).empty());
  }
}

}  // namespace
}  // namespace tav49
