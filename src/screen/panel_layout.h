// Where the fields of the status panel stand, in rows and columns counted from 1, and
// the labels' texts: the panel draws its labels there, and every pass writes its live
// fields into the same cells. The one place that names them.
#pragma once

#include <string_view>

namespace tav49::panel {

// A label's text and the cell its first character stands in.
struct Label {
  int row;
  int column;
  std::string_view text;
  // The column just after the text, where its field begins.
  constexpr int end() const { return column + static_cast<int>(text.size()); }
};

// Rows 1-4, the header box; row 2 holds the version label, after the left border and 26
// blanks, and the version text after it. Rows 5-11, the title box in shade (magenta):
// row 8 holds the same label after 22 shade cells, the left border and two blanks.
inline constexpr Label kHeaderVersion{2, 28, "Tarvolin Version "};
inline constexpr Label kTitleVersion{8, 26, "Tarvolin Version "};

// Row 2, inside the header box: the date text (mm-dd-yyyy) at the left, the clock text
// (hh:mm:ss) at the right; each pass prints both.
inline constexpr int kHeaderRow = 2;
inline constexpr int kDateColumn = 3;
inline constexpr int kClockColumn = 67;

// "Time started : " and the clock text of the latest timing step, drawn with the panel;
// the drawing ends there, the cursor after the clock text.
inline constexpr int kStartedRow = 12;
inline constexpr int kStartedColumn = 25;
inline constexpr Label kStartedLabel{kStartedRow, kStartedColumn, "Time started : "};

// "This test has been run N times": the run counter, printed by each pass.
inline constexpr int kRunCounterRow = 13;
inline constexpr int kRunCounterColumn = 21;
inline constexpr Label kRunCounterLabel{kRunCounterRow, kRunCounterColumn,
                                        "This test has been run"};

// "Time now     : " and the clock text, printed by each pass. A pass of an hour or more
// prints the elapsed text of the pass before it where the cursor then stands, after the
// clock text.
inline constexpr int kTimeNowRow = 14;
inline constexpr int kTimeNowColumn = 25;
inline constexpr Label kTimeNowLabel{kTimeNowRow, kTimeNowColumn, "Time now     : "};

// "Elapsed time for last test : " and the elapsed text HH:MM:SS of the pass timing.
inline constexpr int kElapsedRow = 15;
inline constexpr int kElapsedColumn = 11;
inline constexpr Label kElapsedLabel{kElapsedRow, kElapsedColumn, "Elapsed time for last test : "};

// The lines the passes leave alone: the test directory's name and the two key hints.
inline constexpr int kDirectoryRow = 16;
inline constexpr int kDirectoryColumn = 10;
inline constexpr int kShellHintRow = 17;
inline constexpr int kShellHintColumn = 24;
inline constexpr int kQuitHintRow = 18;
inline constexpr int kQuitHintColumn = 28;
inline constexpr Label kDirectoryLabel{kDirectoryRow, kDirectoryColumn,
                                       "Output Directory for this workstation is : "};
inline constexpr Label kShellHint{kShellHintRow, kShellHintColumn, "Type S to SHELL to dos"};
inline constexpr Label kQuitHint{kQuitHintRow, kQuitHintColumn, "Press Q to QUIT"};

// The middle rows of the two speed boxes (rows 19-21 and 22-24), where the activity
// indicators move. On them the box borders stand in columns 22 and 47; the inner cells
// are 23 to 46.
inline constexpr int kOpeningRow = 20;
inline constexpr int kClosingRow = 23;
inline constexpr int kBoxLeftBorder = 22;
inline constexpr int kBoxRightBorder = 47;
inline constexpr int kOpeningBoxTopRow = kOpeningRow - 1;
inline constexpr int kClosingBoxTopRow = kClosingRow - 1;
// The boxes' labels fill the margin left of the left border on their middle rows.
inline constexpr Label kOpeningBoxLabel{kOpeningRow, 1, "  Opening file speed "};
inline constexpr Label kClosingBoxLabel{kClosingRow, 1, "  Closing file speed "};
static_assert(kOpeningBoxLabel.end() == kBoxLeftBorder && kClosingBoxLabel.end() == kBoxLeftBorder);

// The opening mark steps right to left from column 45 to column 23, where its cycle ends
// with the box empty; then it starts at 45 again.
inline constexpr int kOpeningFirstColumn = 45;
inline constexpr int kOpeningLastColumn = 23;
// The closing mark steps left to right from column 24 to column 45, where its cycle ends
// with the box empty. Between cycles its position is the column before the first, 23.
inline constexpr int kClosingFirstColumn = 24;
inline constexpr int kClosingLastColumn = 45;

}  // namespace tav49::panel
