/*
 * Drives a console of 25 rows by 80 columns through printing, line ends, cursor moves and colour
 * changes, then checks its frame, cursor, attribute and beep count. The table-driven tests build a
 * new console for each case, prepare the screen, place the cursor, print, and compare the whole
 * frame with a known background that has the case's spans laid over it, so a stray write far from
 * the cursor is noticed too. Console calls count rows and columns from 1, whereas a Frame is
 * indexed from 0. Tests that tell old cells from new ones set the colour after filling the screen.
 */
#include "screen/text_console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "frame_matchers.h"

namespace tav49 {
namespace {

constexpr std::uint8_t kGrey = 0x07;
constexpr std::uint8_t kCyan = 0x03;

// Compares characters only, not attributes. The range must stay within one row, since column is
// never wrapped.
std::string textAt(const TextConsole& console, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) text += static_cast<char>(console.cell(row, c).ch);
  return text;
}

void expectFailure(int number, const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no failure reported";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), number);
  }
}

// Every cell of the screen holds `ch` except row 24/25 column 80 (writing there would wrap
// and scroll); the cursor is then left at row 25, column 80.
void fill(TextConsole& console, char ch) {
  for (int r = 1; r <= kRows; ++r) {
    console.moveTo(r, 1);
    // On rows 1-23 the 80th character wraps the cursor to the next row, which does no harm as
    // moveTo sets it again. The fill is written in the console's current attribute, grey on a new
    // console.
    console.printText(std::string(r < 24 ? kColumns : kColumns - 1, ch));
  }
}

// Row r holds a text of its own in columns 1-79, so a row that moved is recognised.
void fillDistinctRows(TextConsole& console) {
  for (int r = 1; r <= kRows; ++r) {
    console.moveTo(r, 1);
    // Row 1 is all 'A' and row 25 all 'Y'. Stopping at column 79 keeps the cursor from wrapping,
    // so rows 24 and 25 can be filled without a scroll.
    console.printText(std::string(79, static_cast<char>('A' + r - 1)));
  }
}

TEST(TextConsole, StartsGreyWithAHiddenCursor) {
  TextConsole console;
  EXPECT_EQ(console.attribute(), kGrey);
  EXPECT_TRUE(console.cursorHidden());
  EXPECT_EQ(console.beeps(), 0u);
}

struct Item {
  std::string text;
  bool lineEnd = false;  // a line end after the text
};

// One run of printing: the cursor starts at row and column, the items are printed in order, and
// the cursor must finish at endRow and endColumn.
struct PrintCase {
  const char* what;
  int row;
  int column;
  std::vector<Item> items;
  std::vector<Span> cells;  // the only non-blank cells afterwards
  int endRow;
  int endColumn;
};

// A text that is longer than the rest of the row starts in column 1 of the next one. After 47
// characters from column 1 the cursor is at 48 with 33 columns left, so the next 47 move down.
// From column 34 they end at 34 + 47 - 1 = 80 and fit; the cursor then wraps to the next row at
// once, which is why a line end after them skips a further row. A text of 81 moves down even from
// column 1, then wraps.
TEST(TextConsole, PrintsTextItemsByTheFitRule) {
  const std::string a47(47, 'a'), b47(47, 'b'), c47(47, 'c'), d47(47, 'd'), e47(47, 'e'),
      f47(47, 'f');
  const std::string text81 = std::string(80, 'x') + "y";
  const std::vector<PrintCase> cases = {
      {"six 47-character texts from row 19 each take a row of their own",
       19,
       1,
       {{a47}, {b47}, {c47}, {d47}, {e47}, {f47}},
       {{19, 1, a47}, {20, 1, b47}, {21, 1, c47}, {22, 1, d47}, {23, 1, e47}, {24, 1, f47}},
       24,
       48},
      {"47 characters at column 34 end in column 80", 5, 34, {{a47}}, {{5, 34, a47}}, 6, 1},
      {"a line end after them leaves the next row empty",
       5,
       34,
       {{a47, true}},
       {{5, 34, a47}},
       7,
       1},
      {"81 characters at row 1 start on row 2 and wrap onto row 3",
       1,
       1,
       {{text81}},
       {{2, 1, std::string(80, 'x')}, {3, 1, "y"}},
       3,
       2},
      {"80 characters at column 1 fit",
       3,
       1,
       {{std::string(80, 'x')}},
       {{3, 1, std::string(80, 'x')}},
       4,
       1},
      {"a text that exactly reaches column 80 fits",
       10,
       71,
       {{"0123456789"}},
       {{10, 71, "0123456789"}},
       11,
       1},
      {"one character more goes to the next row",
       10,
       71,
       {{"0123456789A"}},
       {{11, 1, "0123456789A"}},
       11,
       12},
      {"one character in column 80 fits", 10, 80, {{"z"}}, {{10, 80, "z"}}, 11, 1},
      {"two characters at column 80 go to the next row", 10, 80, {{"yz"}}, {{11, 1, "yz"}}, 11, 3},
      {"an empty text at column 80 does nothing", 10, 80, {{""}}, {}, 10, 80},
      {"an empty text and a line end only move down", 10, 40, {{"", true}}, {}, 11, 1},
      {"items run on without a separator", 13, 21, {{"ab"}, {"cd"}}, {{13, 21, "abcd"}}, 13, 25},
      {"a line end on rows 1-23 moves to column 1 of the next row",
       23,
       60,
       {{"end", true}},
       {{23, 60, "end"}},
       24,
       1},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.what);
    TextConsole console;
    console.clearScreen();
    console.moveTo(c.row, c.column);
    for (const Item& item : c.items) {
      console.printText(item.text);
      if (item.lineEnd) console.lineEnd();
    }
    // The background is blank grey, so a character left anywhere outside the listed spans fails
    // the case.
    expectFrame(console.frame(), withSpans(filledFrame(' ', kGrey), c.cells, kGrey));
    EXPECT_EQ(console.row(), c.endRow);
    EXPECT_EQ(console.column(), c.endColumn);
  }
}

TEST(TextConsole, PrintingKeepsTheRestOfTheRow) {
  TextConsole console;
  fill(console, '.');
  console.moveTo(7, 10);
  console.printText("abc");
  console.lineEnd();
  // Columns 1-9 and 13-80 keep their dots: 9 + 3 + 68 = 80. The line end erases neither the rest
  // of this row nor the row it moves to.
  EXPECT_EQ(textAt(console, 7, 1, 80), std::string(9, '.') + "abc" + std::string(68, '.'));
  EXPECT_EQ(textAt(console, 8, 1, 80), std::string(80, '.'));
}

// A case starts at row and column on the screen of distinct rows and must scroll exactly once.
struct ScrollCase {
  const char* what;
  int row;
  int column;
  std::string text;         // printed; empty means a line end
  std::vector<Span> cells;  // written in cyan after the scroll (row 24 is blank cyan)
  int endColumn;            // the cursor ends on row 24
};

// Rows 2-24 move up one row, row 1 is lost, row 24 becomes blanks in the current
// attribute, row 25 stays.
TEST(TextConsole, ScrollsRowsOneToTwentyFourFromRowsTwentyFourAndTwentyFive) {
  const std::vector<ScrollCase> cases = {
      {"line end on row 24", 24, 5, "", {}, 1},
      {"line end on row 25", 25, 5, "", {}, 1},
      {"automatic wrap from row 24, column 80", 24, 80, "Z", {{23, 80, "Z"}}, 1},
      // The character stays on row 25, which never scrolls.
      {"automatic wrap from row 25, column 80", 25, 80, "Z", {{25, 80, "Z"}}, 1},
      {"byte 0A on row 24", 24, 5, "\n", {}, 1},
      {"byte 0D on row 25", 25, 5, "\r", {}, 1},
      {"fit rule on row 24", 24, 50, std::string(40, 'N'), {{24, 1, std::string(40, 'N')}}, 41},
      {"fit rule on row 25", 25, 50, std::string(40, 'N'), {{24, 1, std::string(40, 'N')}}, 41},
      {"tab into column 80 of row 24", 24, 80, "\t", {{23, 80, " "}}, 1},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.what);
    TextConsole console;
    console.clearScreen();
    fillDistinctRows(console);
    const Frame before = console.frame();
    Frame expected = before;
    // Frame indices are one less than row numbers: expected[0] takes old row 2 and expected[22]
    // takes old row 24. Index 24, row 25, keeps the copy made from before.
    for (int r = 0; r < 23; ++r) expected[r] = before[r + 1];
    expected[23].fill(Cell{' ', kCyan});

    // Set after the rows were filled in grey, so the blank row brought in by the scroll can be
    // told from the old ones by its attribute.
    console.setForeground(kCyan);
    console.moveTo(c.row, c.column);
    if (c.text.empty()) {
      console.lineEnd();
    } else {
      console.printText(c.text);
    }
    // The spans give positions after the scroll. A Z printed in row 24, column 80 has moved up to
    // row 23 by then, while one printed on row 25 is still there. Forty characters from column 50
    // would end at 89, so the fit rule scrolls first and they land on row 24.
    expectFrame(console.frame(), withSpans(expected, c.cells, kCyan));
    // Row 24 is expected even when the cursor started on row 25: a new line from there does not
    // stay on the bottom row.
    EXPECT_EQ(console.row(), 24);
    EXPECT_EQ(console.column(), c.endColumn);
  }
}

TEST(TextConsole, LineEndAboveRowTwentyFourChangesNoCell) {
  TextConsole console;
  fillDistinctRows(console);
  const Frame before = console.frame();
  // Row 23 is the last one from which a line end only moves the cursor; from row 24 on it scrolls.
  for (int row = 1; row <= 23; ++row) {
    console.moveTo(row, 40);
    console.lineEnd();
    EXPECT_EQ(console.row(), row + 1);
    EXPECT_EQ(console.column(), 1);
  }
  expectFrame(console.frame(), before);
}

// One text printed over a screen of dots. Its cells must change and others must not, so blanks
// that a tab writes are visible and cells a cursor move passes over keep their dots.
struct ControlCase {
  const char* what;
  int row;
  int column;
  std::string text;
  std::vector<Span> cells;  // written in cyan over the screen of dots
  int endRow;
  int endColumn;
  std::uint64_t beeps = 0;
  bool clears = false;  // the screen is cleared (in cyan) before the cells are written
};

// Some literals are split, as in "a\x07" "b", because a hex escape takes in all the hex digits
// that follow: "\x07b" would be the single byte 7B. Tab stops lie at columns 1, 9, 17 and so on.
// From column 20 a tab writes five blanks in 20-24, the x goes to 25 and the cursor ends at 26.
// Seven beeps at column 75 count as seven characters with six columns left, so the cursor moves to
// the next row although nothing is written.
TEST(TextConsole, ActsOnTheControlCodes) {
  const std::vector<ControlCase> cases = {
      {"07 beeps and writes nothing",
       5,
       10,
       "a\x07"
       "b",
       {{5, 10, "ab"}},
       5,
       12,
       1},
      {"07 twice", 5, 10, "\x07\x07", {}, 5, 10, 2},
      {"09 from column 1 to the stop at 9", 5, 1, "\tx", {{5, 1, "        x"}}, 5, 10},
      {"09 from column 8 writes one blank", 5, 8, "\tx", {{5, 8, " x"}}, 5, 10},
      {"09 on a tab stop writes eight blanks", 5, 9, "\tx", {{5, 9, "        x"}}, 5, 18},
      {"09 from column 16 to 17", 5, 16, "\tx", {{5, 16, " x"}}, 5, 18},
      {"09 from column 20 to 25", 5, 20, "\tx", {{5, 20, "     x"}}, 5, 26},
      {"09 from column 73 fills to 80 and wraps",
       5,
       73,
       "\tx",
       {{5, 73, "        "}, {6, 1, "x"}},
       6,
       2},
      {"09 in column 80 writes one blank and wraps", 5, 80, "\t", {{5, 80, " "}}, 6, 1},
      {"two tabs", 5, 1, "\t\tx", {{5, 1, std::string(16, ' ') + "x"}}, 5, 18},
      {"0A is the new-line step", 5, 10, "a\nb", {{5, 10, "a"}, {6, 1, "b"}}, 6, 2},
      {"0D is the new-line step too", 5, 10, "a\rb", {{5, 10, "a"}, {6, 1, "b"}}, 6, 2},
      {"0D 0A moves down two rows", 5, 10, "a\r\nb", {{5, 10, "a"}, {7, 1, "b"}}, 7, 2},
      {"0B goes home",
       5,
       10,
       "a\x0b"
       "b",
       {{5, 10, "a"}, {1, 1, "b"}},
       1,
       2},
      {"0C clears and goes home",
       5,
       10,
       "a\x0c"
       "b",
       {{1, 1, "b"}},
       1,
       2,
       0,
       true},
      {"1C moves right without writing",
       5,
       10,
       "a\x1c"
       "b",
       {{5, 10, "a"}, {5, 12, "b"}},
       5,
       13},
      {"1D moves left",
       5,
       10,
       "ab\x1d"
       "c",
       {{5, 10, "ac"}},
       5,
       12},
      {"1E moves up",
       5,
       10,
       "a\x1e"
       "b",
       {{5, 10, "a"}, {4, 11, "b"}},
       4,
       12},
      {"1F moves down",
       5,
       10,
       "a\x1f"
       "b",
       {{5, 10, "a"}, {6, 11, "b"}},
       6,
       12},
      {"1F from row 24 reaches row 25", 24, 10, "\x1f", {}, 25, 10},
      // At the edges the moves stop: the cursor never leaves the screen.
      {"1C in column 80 stays", 5, 80, "\x1c", {}, 5, 80},
      {"1D in column 1 stays", 5, 1, "\x1d", {}, 5, 1},
      {"1E on row 1 stays", 1, 7, "\x1e", {}, 1, 7},
      {"1F on row 25 stays", 25, 7, "\x1f", {}, 25, 7},
      // The fit rule counts every byte, control codes included.
      {"seven beeps at column 75 need a new row first", 5, 75, std::string(7, '\x07'), {}, 6, 1, 7},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.what);
    TextConsole console;
    fill(console, '.');
    const Frame dots = console.frame();
    // The dots stay grey, so a blank or letter written by the case must show up in cyan.
    console.setForeground(kCyan);
    console.moveTo(c.row, c.column);
    console.printText(c.text);
    expectFrame(console.frame(),
                withSpans(c.clears ? filledFrame(' ', kCyan) : dots, c.cells, kCyan));
    EXPECT_EQ(console.row(), c.endRow);
    EXPECT_EQ(console.column(), c.endColumn);
    EXPECT_EQ(console.beeps(), c.beeps);
  }
}

TEST(TextConsole, WritesEveryOtherByteAsItsGlyph) {
  for (int byte = 0; byte < 256; ++byte) {
    // These ten codes act on the cursor, the screen or the beep count and are covered by
    // ActsOnTheControlCodes; the other 246 must appear as characters.
    const bool control = byte == 0x07 || byte == 0x09 || byte == 0x0A || byte == 0x0B ||
                         byte == 0x0C || byte == 0x0D || (byte >= 0x1C && byte <= 0x1F);
    if (control) continue;
    SCOPED_TRACE(byte);
    TextConsole console;
    console.clearScreen();
    console.moveTo(5, 10);
    // Built with an explicit length, so byte 00 is printed as a character and does not end the
    // string.
    console.printText(std::string(1, static_cast<char>(byte)));
    // The cell holds an unsigned byte. Values from 80 hex up must come back unchanged even where
    // char is signed.
    EXPECT_EQ(console.cell(5, 10), (Cell{static_cast<std::uint8_t>(byte), kGrey}));
    EXPECT_EQ(console.row(), 5);
    EXPECT_EQ(console.column(), 11);
  }
}

TEST(TextConsole, PlacesTheCursorOnlyInsideTheScreen) {
  // The four corners are the extreme positions allowed; the invalid list below steps one past each
  // edge.
  const std::vector<std::pair<int, int>> valid = {{1, 1}, {1, 80}, {25, 1}, {25, 80}, {12, 48}};
  for (const auto& [row, column] : valid) {
    TextConsole console;
    fill(console, '.');
    const Frame before = console.frame();
    console.moveTo(row, column);
    EXPECT_EQ(console.row(), row);
    EXPECT_EQ(console.column(), column);
    expectFrame(console.frame(), before);
  }
  const std::vector<std::pair<int, int>> invalid = {{0, 1},  {26, 1}, {1, 0},  {1, 81},
                                                    {-1, 5}, {0, 0},  {26, 81}};
  for (const auto& [row, column] : invalid) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
    TextConsole console;
    // A known position that differs from the starting one, to show that a refused move leaves the
    // cursor where it was and does not clamp or reset it.
    console.moveTo(7, 9);
    expectFailure(kArgumentOutOfRange, [&] { console.moveTo(row, column); });
    EXPECT_EQ(console.row(), 7);
    EXPECT_EQ(console.column(), 9);
  }
}

TEST(TextConsole, SetsTheForegroundAndTheBlinkBit) {
  for (int colour = 0; colour <= 31; ++colour) {
    TextConsole console;
    console.setForeground(colour);
    // Colours 0-15 are the attribute as they stand; 16-31 are the same sixteen with bit 80 hex set
    // for blinking. Colour 20 gives 0x80 | 4 = 0x84.
    const int expected = colour < 16 ? colour : 0x80 | (colour - 16);
    EXPECT_EQ(console.attribute(), expected) << colour;
  }

  TextConsole console;
  console.setForeground(5);
  EXPECT_EQ(console.attribute(), 0x05);
  console.setForeground(14);
  EXPECT_EQ(console.attribute(), 0x0E);
  console.setForeground(20);
  EXPECT_EQ(console.attribute(), 0x84);
  console.setForeground(3);  // the blink bit goes again
  EXPECT_EQ(console.attribute(), 0x03);

  // Gives 0x85, blink bit included, which must survive each refused colour in the loop.
  console.setForeground(21);
  for (int colour : {-1, 32, 100, -32}) {
    expectFailure(kArgumentOutOfRange, [&] { console.setForeground(colour); });
    EXPECT_EQ(console.attribute(), 0x85) << colour;
  }
}

TEST(TextConsole, ColourAppliesOnlyToWhatIsWrittenAfterwards) {
  TextConsole console;
  console.clearScreen();
  // The clear left the cursor at row 1, column 1, so "grey" takes columns 1-4 and "yellow" 5-10.
  // Column 11 was never written and keeps the attribute of the clear.
  console.printText("grey");
  console.setForeground(14);
  console.printText("yellow");
  EXPECT_EQ(console.cell(1, 1).attr, kGrey);
  EXPECT_EQ(console.cell(1, 4).attr, kGrey);
  EXPECT_EQ(console.cell(1, 5).attr, 0x0E);
  EXPECT_EQ(console.cell(1, 10).attr, 0x0E);
  EXPECT_EQ(console.cell(1, 11).attr, kGrey);
}

TEST(TextConsole, ClearsEveryRowInTheCurrentAttribute) {
  // One plain and one blinking colour: with 20 the blanks must carry 0x84, so the blink bit is
  // part of the clear as well.
  for (int colour : {14, 20}) {
    TextConsole console;
    fill(console, 'x');
    console.setForeground(colour);
    // Starts from the far corner, so that the return to row 1, column 1 is visible.
    console.moveTo(25, 80);
    console.clearScreen();
    expectFrame(console.frame(), filledFrame(' ', console.attribute()));
    EXPECT_EQ(console.row(), 1);
    EXPECT_EQ(console.column(), 1);
  }
}

// A number is printed with a blank in place of the plus sign and another blank after it. The 22
// characters of text fill columns 21-42, " 1 " fills 43-45 and the cursor stops at 46. The last
// blank in the compared string is the untouched cell at 46. For -3 the minus takes the sign's
// place, so three columns are used and the cursor is at 4.
TEST(TextConsole, PrintsANumberItemWithATrailingBlank) {
  TextConsole console;
  console.clearScreen();
  console.moveTo(13, 21);
  console.printText("This test has been run");
  console.printNumber(1);
  EXPECT_EQ(textAt(console, 13, 21, 26), "This test has been run 1  ");
  EXPECT_EQ(console.row(), 13);
  EXPECT_EQ(console.column(), 46);

  console.moveTo(3, 1);
  console.printNumber(-3);
  EXPECT_EQ(textAt(console, 3, 1, 4), "-3  ");
  EXPECT_EQ(console.column(), 4);
}

TEST(TextConsole, FitRuleCountsTheNumberItemsTrailingBlank) {
  TextConsole console;
  console.clearScreen();
  console.moveTo(13, 71);  // " 16777216 " takes columns 71-80
  console.printNumber(16777216);
  EXPECT_EQ(textAt(console, 13, 71, 10), " 16777216 ");
  EXPECT_EQ(console.row(), 14);
  EXPECT_EQ(console.column(), 1);

  // The ten characters would end in column 81. Only the trailing blank is over the edge, yet the
  // item is not split: columns 72-80 stay blank and it starts on row 16.
  console.moveTo(15, 72);  // one column too far: the whole item moves on
  console.printNumber(16777216);
  EXPECT_EQ(textAt(console, 15, 72, 9), std::string(9, ' '));
  EXPECT_EQ(textAt(console, 16, 1, 10), " 16777216 ");
  EXPECT_EQ(console.column(), 11);
}

TEST(TextConsole, NumberItemWithoutDisplayTextPrintsNothing) {
  for (float value : {NAN, INFINITY, -INFINITY}) {
    TextConsole console;
    fill(console, '.');
    console.moveTo(13, 43);
    const Frame before = console.frame();
    // The failure must come before anything is written: the dots and the cursor are compared with
    // their state just before the call.
    expectFailure(kNumericOverflow, [&] { console.printNumber(value); });
    expectFrame(console.frame(), before);
    EXPECT_EQ(console.row(), 13);
    EXPECT_EQ(console.column(), 43);
  }
}

// handOver notes the cursor position and makes the cursor visible; takeBack hides it again and
// returns it to that position, leaving the cells as they are.
TEST(TextConsole, HandOverShowsTheCursorAndTakeBackRestoresIt) {
  TextConsole console;
  console.clearScreen();
  console.setForeground(14);
  console.moveTo(12, 48);
  console.handOver();
  EXPECT_FALSE(console.cursorHidden());
  EXPECT_EQ(console.row(), 12);
  EXPECT_EQ(console.column(), 48);

  // Whatever is drawn meanwhile stays; the cursor and the attribute come back.
  console.moveTo(3, 3);
  console.printText("shell");
  console.setForeground(5);
  const Frame drawn = console.frame();
  console.takeBack();
  EXPECT_TRUE(console.cursorHidden());
  EXPECT_EQ(console.row(), 12);
  EXPECT_EQ(console.column(), 48);
  // 5 was set after the hand-over, when 14 was in force, so takeBack leaves the attribute at its
  // latest value.
  EXPECT_EQ(console.attribute(), 0x05);
  expectFrame(console.frame(), drawn);

  // The latest hand-over counts.
  console.moveTo(24, 1);
  // This replaces the position 12,48 noted by the first hand-over, so the second takeBack must
  // return to 24,1.
  console.handOver();
  console.moveTo(1, 1);
  console.takeBack();
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 1);
}

// Changes that touch no cell count too: a beep, a cursor move and a new colour must each raise the
// revision.
TEST(TextConsole, RevisionRisesOnEveryChange) {
  TextConsole console;
  // The actions run in this order on one shared console, so each starts from what the previous one
  // left; takeBack has to follow handOver.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"clearScreen", [&] { console.clearScreen(); }},
      {"moveTo", [&] { console.moveTo(2, 2); }},
      {"printText", [&] { console.printText("a"); }},
      {"a beep", [&] { console.printText("\x07"); }},
      {"a cursor move", [&] { console.printText("\x1c"); }},
      {"printNumber", [&] { console.printNumber(1); }},
      {"lineEnd", [&] { console.lineEnd(); }},
      {"setForeground", [&] { console.setForeground(5); }},
      {"handOver", [&] { console.handOver(); }},
      {"takeBack", [&] { console.takeBack(); }},
  };
  for (const auto& [what, change] : changes) {
    const std::uint64_t before = console.revision();
    change();
    // Only a rise is required, not a step of one, as a single call may count several changes.
    EXPECT_GT(console.revision(), before) << what;
  }
}

}  // namespace
}  // namespace tav49
