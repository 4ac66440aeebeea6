// Odd and hostile workstation names, end to end: each gives the screen it should, makes at
// most the one directory in the current directory, and no byte of the name reaches the
// terminal as a control byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "screen/panel_layout.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

std::string trimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string printable(const std::string& bytes) {
  std::string shown;
  for (unsigned char ch : bytes) {
    if (ch >= 0x20 && ch < 0x7F) {
      shown += static_cast<char>(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", ch);
      shown += hex;
    }
  }
  return shown;
}

// The first byte of the program's output that is a raw control byte and not part of the
// program's own sequences (ESC [ parameters final, ESC [ ? 25 h/l, the title, a beep when allowed),
// or a C1 control written as UTF-8; empty when there is none.
std::string strayControl(const std::string& out, bool beepAllowed) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto ch = static_cast<unsigned char>(out[i]);
    if (ch == 0x1B) {
      if (out.compare(i, 6, "\x1b[?25h") == 0 || out.compare(i, 6, "\x1b[?25l") == 0) {
        i += 5;
        continue;
      }
      // The window's title: its text is checked as the screen's is, up to its ST.
      if (out.compare(i, 4, "\x1b]2;") == 0) {
        const std::size_t end = out.find("\x1b\\", i + 4);
        if (end == std::string::npos) return "title without its end at byte " + std::to_string(i);
        const std::string inTitle = strayControl(out.substr(i + 4, end - i - 4), false);
        if (!inTitle.empty()) return "in the title at byte " + std::to_string(i) + ": " + inTitle;
        i = end + 1;
        continue;
      }
      std::size_t end = i + 1;
      if (end < out.size() && out[end] == '[') {
        ++end;
        while (end < out.size() &&
               (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';')) {
          ++end;
        }
        // ... and the title stack's push and pop (CSI 22;0 t, CSI 23;0 t).
        if (end < out.size() && out[end] != 0 && std::strchr("HmJKXt", out[end]) != nullptr) {
          i = end;
          continue;
        }
      }
      return "ESC at byte " + std::to_string(i) + ": " + printable(out.substr(i, 12));
    }
    if (ch == 0x07 && beepAllowed) continue;
    if (ch < 0x20 || ch == 0x7F) {
      return "byte " + printable(std::string(1, static_cast<char>(ch))) + " at " +
             std::to_string(i) + " after " + printable(out.substr(i < 12 ? 0 : i - 12, 12));
    }
    if (ch == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0) {
      return "C1 control " + printable(out.substr(i, 2)) + " at " + std::to_string(i);
    }
  }
  return "";
}

// How a case ends.
enum class Ending {
  kSyntax,    // syntax screen, status 2
  kTooLong,   // name-too-long screen, status 2
  kRefused,   // make-directory refuses the name: trap screen, status 1
  kFarewell,  // the panel, then q: farewell, status 0
};

struct NameCase {
  const char* label;
  std::vector<std::string> args;
  Ending ending;
  std::string shown;      // the name as its glyphs show on the screen (UTF-8)
  std::string directory;  // the directory made, as the file system has it
  std::string fileStem;   // the test files' names without the number (a-z uppercased)
  bool beeps = false;     // the name holds BEL, which may sound
  std::vector<std::string> present = {};  // directories made before the start
  // The trap screen of a name whose control codes move the cursor as it is printed.
  std::optional<ExpectedScreen> trap = {};
};

// The trap screen from its rows, each from column 1, and where the cursor ends.
ExpectedScreen trapScreenOf(const std::vector<std::pair<int, std::string>>& rows, int cursorRow,
                            int cursorColumn) {
  ExpectedScreen screen{.cursorRow = cursorRow, .cursorColumn = cursorColumn};
  for (const auto& [row, text] : rows) screen.show(row, 1, text);
  return screen;
}

int exitStatus(Ending ending) {
  switch (ending) {
    case Ending::kSyntax:
    case Ending::kTooLong:
      return 2;
    case Ending::kRefused:
      return 1;
    case Ending::kFarewell:
      return 0;
  }
  return -1;
}

void expectDirectoryLine(const TerminalSession& session, const NameCase& name) {
  EXPECT_EQ(trimRight(session.text(panel::kDirectoryRow)),
            trimRight(blanks(9) + "Output Directory for this workstation is : " + name.shown));
}

void PrintTo(const NameCase& name, std::ostream* out) {
  *out << name.label;
}

class HostileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostileNameTest, ShowsItsScreenAndStaysInTheCurrentDirectory) {
  const NameCase& name = GetParam();
  // The program runs in parent/run: nothing may appear or change in parent.
  TemporaryDirectory parent;
  const std::string run = parent.path() + "/run";
  ASSERT_EQ(mkdir(run.c_str(), 0777), 0);
  for (const std::string& made : name.present) mkdir((run + "/" + made).c_str(), 0777);
  const std::vector<std::string> parentBefore = listDirectory(parent.path());

  TerminalSession session({.args = name.args, .directory = run});
  if (name.ending == Ending::kFarewell) {
    ASSERT_TRUE(session.waitUntil([&] { return runCounterShown(session) >= 1; }))
        << session.screenText();
    expectDirectoryLine(session, name);
    EXPECT_EQ(listDirectory(run + "/" + name.directory), testFileNames(name.fileStem));
    session.type("q");
  }
  const ExitStatus exit = session.waitForExit();
  ASSERT_TRUE(exit.exited) << session.screenText();
  EXPECT_EQ(exit.code, exitStatus(name.ending)) << session.screenText();

  switch (name.ending) {
    case Ending::kSyntax:
      expectScreen(session, syntaxScreen());
      break;
    case Ending::kTooLong:
      expectScreen(session, nameTooLongScreen());
      break;
    case Ending::kRefused:
      expectScreen(session, name.trap ? *name.trap : trapScreen(name.shown));
      break;
    case Ending::kFarewell:
      expectScreen(session, farewellScreen());
      break;
  }
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow()));
  EXPECT_EQ(strayControl(session.output(), name.beeps), "");

  // Nothing outside the current directory; in it, at most the test directory.
  EXPECT_EQ(listDirectory(parent.path()), parentBefore);
  std::vector<std::string> made = name.present;
  if (!name.directory.empty()) made.push_back(name.directory);
  std::sort(made.begin(), made.end());
  EXPECT_EQ(listDirectory(run), made);
  for (const std::string& present : name.present) {
    EXPECT_TRUE(listDirectory(run + "/" + present).empty()) << present;
  }
  if (name.ending == Ending::kFarewell) {
    EXPECT_TRUE(listDirectory(run + "/" + name.directory).empty()) << "test files left";
  }
}

INSTANTIATE_TEST_SUITE_P(
    HostileNamesE2e, HostileNameTest,
    ::testing::Values(
        NameCase{"Empty", {""}, Ending::kSyntax, "", "", ""},
        NameCase{"BlanksOnly", {"   "}, Ending::kSyntax, "", "", ""},
        NameCase{"TwoBlankArguments", {" ", " "}, Ending::kSyntax, "", "", ""},
        NameCase{"SixCharacters", {"ABCDEF"}, Ending::kFarewell, "ABCDEF", "ABCDEF", "ABCDEF"},
        NameCase{"SevenCharacters", {"ABCDEFG"}, Ending::kTooLong, "", "", ""},
        NameCase{"LeadingBlanksDropped", {"  AB"}, Ending::kFarewell, "AB", "AB", "AB"},
        NameCase{"TrailingBlanksKept", {"AB  "}, Ending::kFarewell, "AB  ", "AB  ", "AB  "},
        NameCase{"TrailingBlanksCount", {"ABCDE  "}, Ending::kTooLong, "", "", ""},
        NameCase{"InnerBlank", {"A B"}, Ending::kFarewell, "A B", "A B", "A B"},
        NameCase{"TwoArgumentsJoined", {"A", "B"}, Ending::kFarewell, "A B", "A B", "A B"},
        NameCase{"LowerCase", {"ws"}, Ending::kFarewell, "ws", "ws", "WS"},
        NameCase{"Slash", {"/"}, Ending::kRefused, "/", "", ""},
        NameCase{"SlashInside", {"a/b"}, Ending::kRefused, "a/b", "", "", false, {"a"}},
        NameCase{"IntoTheParent", {"../x"}, Ending::kRefused, "../x", "", ""},
        NameCase{"DotDot", {".."}, Ending::kRefused, "..", "", ""},
        NameCase{"Dot", {"."}, Ending::kRefused, ".", "", ""},
        NameCase{"Dash", {"-"}, Ending::kFarewell, "-", "-", "-"},
        // A dot would give the test files an extension; a control byte makes a name that
        // is hard to remove on the server and drives the panel's control codes.
        NameCase{"WithADot", {"A.B"}, Ending::kRefused, "A.B", "", ""},
        NameCase{"EndingInADot", {"AB."}, Ending::kRefused, "AB.", "", ""},
        NameCase{"Escape", {"\x1b"}, Ending::kRefused, "←", "", ""},
        NameCase{"EscapeSequence", {"\x1b[2J"}, Ending::kRefused, "←[2J", "", ""},
        NameCase{"TitleSequence", {"\x1b]0;x\x07"}, Ending::kRefused, "←]0;x", "", "", true},
        NameCase{"Bell", {"\x07"}, Ending::kRefused, "", "", "", true},
        NameCase{"LineFeed",
                 {"A\nB"},
                 Ending::kRefused,
                 "",
                 "",
                 "",
                 false,
                 {},
                 trapScreenOf({{1, blanks(23) + "I have a problem !!"},
                               {3,
                                "Please make sure that your output file name is a VALID dos "
                                "non reserved word."},
                               {4, "Tav49 is trying to create a subdirectory called A"},
                               {5, "B"},
                               {6, "The error could also be that A"},
                               {7, "B already exists, if so please remove it"}},
                              7, 41)},
        // FF clears the screen and takes the cursor home while the last line is printed.
        NameCase{"FormFeed",
                 {"\x0c"},
                 Ending::kRefused,
                 "",
                 "",
                 "",
                 false,
                 {},
                 trapScreenOf({{1, " already exists, if so please remove it"}}, 1, 40)},
        NameCase{"Tab",
                 {"A\tB"},
                 Ending::kRefused,
                 "",
                 "",
                 "",
                 false,
                 {},
                 trapScreenOf({{1, blanks(23) + "I have a problem !!"},
                               {3,
                                "Please make sure that your output file name is a VALID dos "
                                "non reserved word."},
                               {4, "Tav49 is trying to create a subdirectory called A       B"},
                               {5,
                                "The error could also be that A  B already exists, if so "
                                "please remove it"}},
                              5, 73)},
        NameCase{"OtherControls", {"\x01\x02\x7f"}, Ending::kRefused, "☺☻⌂", "", ""},
        NameCase{"InvalidUtf8", {"\xff\xfe"}, Ending::kRefused, "??", "", ""},
        NameCase{"C1ControlAsUtf8",
                 {"\xc2\x9b"
                  "2J"},
                 Ending::kRefused,
                 "?2J",
                 "",
                 ""},
        NameCase{"Cp437Letter", {"é"}, Ending::kFarewell, "é", "é", "é"},
        NameCase{"SixCp437Letters", {"éèàçüß"}, Ending::kFarewell, "éèàçüß", "éèàçüß", "éèàçüß"},
        NameCase{"SevenCp437Letters", {"ééééééé"}, Ending::kTooLong, "", "", ""},
        NameCase{"NotInCp437", {"€"}, Ending::kRefused, "?", "", ""},
        NameCase{"NotInCp437AmongLetters", {"A€B"}, Ending::kRefused, "A?B", "", ""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tav49
