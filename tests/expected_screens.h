// What a run is expected to leave: the end screens row by row with the cursor where each
// leaves it, the colours they are drawn in, and the test files of a complete pass.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/load_line.h"
#include "screen/panel_layout.h"
#include "terminal_session.h"

namespace tav49 {

// DOS colour numbers of the screens.
constexpr int kMagenta = 5;  // the shaded band of the panel
constexpr int kGrey = 7;     // everything drawn at start-up
constexpr int kYellow = 14;  // everything drawn by the passes

inline std::string blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

inline std::string repeat(int count, std::string_view piece) {
  std::string all;
  for (int i = 0; i < count; ++i) all += piece;
  return all;
}

// A row of 80 cells: the text from a column on, blanks around it.
inline std::string screenRow(int column, const std::string& text) {
  const int cells = static_cast<int>(utf8Cells(text).size());
  return blanks(column - 1) + text + blanks(80 - (column - 1) - cells);
}

struct ExpectedScreen {
  std::vector<std::string> rows = std::vector<std::string>(25, blanks(80));  // [0]: row 1
  int cursorRow = 1;
  int cursorColumn = 1;

  // Puts the text on a row from a column on, the rest of the row blank.
  ExpectedScreen& show(int row, int column, const std::string& text) {
    rows[static_cast<std::size_t>(row - 1)] = screenRow(column, text);
    return *this;
  }
};

// The trap screen, for the name as its glyphs show.
inline ExpectedScreen trapScreen(const std::string& shownName) {
  const int nameCells = static_cast<int>(utf8Cells(shownName).size());
  ExpectedScreen screen{.cursorRow = 5, .cursorColumn = 69 + nameCells};
  screen.show(1, 24, "I have a problem !!")
      .show(3, 1, "Please make sure that your output file name is a VALID dos non reserved word.")
      .show(4, 1, "Tav49 is trying to create a subdirectory called " + shownName)
      .show(
          5, 1,
          "The error could also be that " + shownName + " already exists, if so please remove it");
  return screen;
}

// No name given.
inline ExpectedScreen syntaxScreen() {
  ExpectedScreen screen{.cursorRow = 23, .cursorColumn = 1};
  screen.show(2, 8, " Syntax is : Tav49 filename Eg : Tav49 Test");
  return screen;
}

// A name of more than six characters.
inline ExpectedScreen nameTooLongScreen() {
  ExpectedScreen screen{.cursorRow = 5, .cursorColumn = 1};
  screen.show(1, 22, "Sorry I have a problem !!")
      .show(3, 5, " Your output file must be a maximum of 6 characters long")
      .show(4, 21, " DO NOT INCLUDE EXTENTIONS");
  return screen;
}

// The quit.
inline ExpectedScreen farewellScreen() {
  ExpectedScreen screen{.cursorRow = 3, .cursorColumn = 1};
  screen.show(2, 17, "Thank you for using Tav49");
  return screen;
}

// Screen is a TerminalSession or an EmulatedScreen.

// Whether every row and the cursor are as expected (for waiting until they are).
template <typename Screen>
bool shows(const Screen& shown, const ExpectedScreen& want) {
  for (int row = 1; row <= 25; ++row) {
    if (shown.text(row) != want.rows[static_cast<std::size_t>(row - 1)]) return false;
  }
  return shown.cursorRow() == want.cursorRow && shown.cursorColumn() == want.cursorColumn;
}

// Every row as expected, and the cursor where the screen leaves it.
template <typename Screen>
void expectScreen(const Screen& shown, const ExpectedScreen& want) {
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(shown.text(row), want.rows[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  EXPECT_EQ(shown.cursorRow(), want.cursorRow);
  EXPECT_EQ(shown.cursorColumn(), want.cursorColumn);
}

// The run counter the panel shows ("This test has been run N times"), or -1 while the
// whole line is not there.
template <typename Screen>
long runCounterShown(const Screen& shown) {
  const std::string line = shown.text(panel::kRunCounterRow, panel::kRunCounterColumn);
  const std::string_view before = "This test has been run ";
  if (!line.starts_with(before)) return -1;
  std::size_t at = before.size();
  long count = 0;
  bool digits = false;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    count = count * 10 + (line[at++] - '0');
    digits = true;
  }
  return digits && line.compare(at, 6, " times") == 0 ? count : -1;
}

// Every cell on black without blink, every non-blank one in the foreground colour.
template <typename Screen>
void expectColours(const Screen& shown, int foreground) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ScreenCell cell = shown.cell(row, column);
      EXPECT_EQ(cell.background, 0) << "row " << row << " column " << column;
      EXPECT_FALSE(cell.blink) << "row " << row << " column " << column;
      if (cell.text != " ") {
        EXPECT_EQ(cell.foreground, foreground)
            << "row " << row << " column " << column << " '" << cell.text << "'";
      }
    }
  }
}

// The run ended with the code and gave the terminal back: its modes, the cursor shown.
inline void expectEnding(const TerminalSession& session, const ExitStatus& status, int code) {
  EXPECT_TRUE(status.exited) << session.screenText();
  EXPECT_EQ(status.code, code) << session.screenText();
  EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow()));
  EXPECT_TRUE(session.cursorVisible());
}

// What one complete pass leaves in every test file: the test line three times.
inline std::string completeTestFile() {
  std::string file;
  for (int line = 1; line <= kLinesPerFile; ++line) file += kTestLine;
  return file;
}

// The names of the 15 test files of a stem, sorted as listDirectory gives them.
inline std::vector<std::string> testFileNames(const std::string& stem) {
  std::vector<std::string> names;
  for (int k = 1; k <= kTestFileCount; ++k) names.push_back(stem + std::to_string(k));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tav49
