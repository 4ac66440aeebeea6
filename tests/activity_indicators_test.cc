#include "screen/activity_indicators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/panel_layout.h"
#include "screen/status_panel.h"
#include "screen/text_console.h"

namespace tav49 {
namespace {

using panel::kClosingRow;
using panel::kOpeningRow;

constexpr std::uint8_t kMark = 0xB0;
// The inner cells of the speed boxes, between the borders.
constexpr int kFirstInner = panel::kBoxLeftBorder + 1;
constexpr int kLastInner = panel::kBoxRightBorder - 1;

struct Written {
  int row;
  int column;
  std::uint8_t ch;
};

// A cell the indicators may write: the inner cells of the boxes' middle rows.
bool isInner(int row, int column) {
  return (row == kOpeningRow || row == kClosingRow) && column >= kFirstInner &&
         column <= kLastInner;
}

// The column of the one mark inside a box (its inner cells on `row`), 0 for an empty box,
// -1 for anything else there.
int markColumn(const TextConsole& console, int row) {
  int mark = 0;
  for (int c = kFirstInner; c <= kLastInner; ++c) {
    const std::uint8_t ch = console.cell(row, c).ch;
    if (ch == ' ') continue;
    if (ch != kMark || mark != 0) return -1;
    mark = c;
  }
  return mark;
}

class ActivityIndicatorsTest : public ::testing::Test {
 protected:
  void SetUp() override { drawPanel(); }

  void drawPanel() {
    console.clearScreen();
    drawStatusPanel(console, "4.9\xE1", "WS0042", "10:20:30");
  }

  void pass() {
    indicators.stepOpening(console);
    indicators.stepClosing(console);
  }

  // Runs one step in a colour of its own and returns the cells it wrote, in screen order.
  template <typename Step>
  std::vector<Written> written(Step step, int probeColour) {
    console.setForeground(probeColour);
    step();
    console.setForeground(14);
    std::vector<Written> cells;
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) {
        if (console.cell(r, c).attr == (0x80 | (probeColour - 16))) {
          cells.push_back({r, c, console.cell(r, c).ch});
        }
      }
    }
    return cells;
  }

  TextConsole console;
  ActivityIndicators indicators;
};

bool operator==(const Written& a, const Written& b) {
  return a.row == b.row && a.column == b.column && a.ch == b.ch;
}

void PrintTo(const Written& w, std::ostream* os) {
  *os << "(" << w.row << "," << w.column << ":" << int{w.ch} << ")";
}

struct StepCase {
  int pass;
  int positionBefore;
  std::vector<Written> written;  // what the step leaves in the cells it writes
  int mark;                      // the mark's column after the pass; 0 for an empty box
  int positionAfter;
};

TEST_F(ActivityIndicatorsTest, OpeningMarkRunsRightToLeft) {
  const std::vector<Written> cycleEnd = {{20, 23, ' '}, {20, 24, ' '}, {21, 1, ' '}};
  const std::vector<StepCase> cases = {
      {1, 45, {{20, 45, kMark}, {20, 46, ' '}}, 45, 44},
      {2, 44, {{20, 44, kMark}, {20, 45, ' '}}, 44, 43},
      {22, 24, {{20, 24, kMark}, {20, 25, ' '}}, 24, 23},
      // The mark drawn at 23 is erased at once, with the one at 24.
      {23, 23, cycleEnd, 0, 45},
      {24, 45, {{20, 45, kMark}, {20, 46, ' '}}, 45, 44},
      {46, 23, cycleEnd, 0, 45},
  };
  int done = 0;
  int probe = 16;
  for (const StepCase& c : cases) {
    SCOPED_TRACE("pass " + std::to_string(c.pass));
    for (; done < c.pass - 1; ++done) pass();
    EXPECT_EQ(indicators.openingPosition(), c.positionBefore);
    EXPECT_EQ(written([&] { indicators.stepOpening(console); }, probe++), c.written);
    indicators.stepClosing(console);
    ++done;
    EXPECT_EQ(markColumn(console, kOpeningRow), c.mark);
    EXPECT_EQ(indicators.openingPosition(), c.positionAfter);
  }
}

TEST_F(ActivityIndicatorsTest, ClosingMarkRunsLeftToRight) {
  const std::vector<Written> cycleEnd = {{23, 44, ' '}, {23, 45, ' '}, {23, 46, ' '}};
  const std::vector<StepCase> cases = {
      {1, 23, {{23, 23, ' '}, {23, 24, kMark}, {23, 25, ' '}}, 24, 24},
      {2, 24, {{23, 24, ' '}, {23, 25, kMark}, {23, 26, ' '}}, 25, 25},
      {21, 43, {{23, 43, ' '}, {23, 44, kMark}, {23, 45, ' '}}, 44, 44},
      // The mark drawn at 45 is erased at once by the wrap.
      {22, 44, cycleEnd, 0, 23},
      {23, 23, {{23, 23, ' '}, {23, 24, kMark}, {23, 25, ' '}}, 24, 24},
      {44, 44, cycleEnd, 0, 23},
  };
  int done = 0;
  int probe = 16;
  for (const StepCase& c : cases) {
    SCOPED_TRACE("pass " + std::to_string(c.pass));
    for (; done < c.pass - 1; ++done) pass();
    EXPECT_EQ(indicators.closingPosition(), c.positionBefore);
    indicators.stepOpening(console);
    EXPECT_EQ(written([&] { indicators.stepClosing(console); }, probe++), c.written);
    ++done;
    EXPECT_EQ(markColumn(console, kClosingRow), c.mark);
    EXPECT_EQ(indicators.closingPosition(), c.positionAfter);
  }
}

TEST_F(ActivityIndicatorsTest, BothBoxesAreFirstEmptyTogetherAfterPass506) {
  for (int n = 1; n <= 506; ++n) {
    pass();
    const int opening = markColumn(console, kOpeningRow);
    const int closing = markColumn(console, kClosingRow);
    // Each box shows one mark, or none in the pass that ends its cycle.
    EXPECT_EQ(opening == 0, n % 23 == 0) << "pass " << n;
    EXPECT_EQ(closing == 0, n % 22 == 0) << "pass " << n;
    if (opening != 0) {
      EXPECT_EQ(opening, 46 - n % 23) << "pass " << n;
    }
    if (closing != 0) {
      EXPECT_EQ(closing, 23 + n % 22) << "pass " << n;
    }
    EXPECT_EQ(opening == 0 && closing == 0, n == 506) << "pass " << n;
  }
}

// On a screen where every other cell holds an "X" in cyan, anything an indicator writes
// outside the inner cells of rows 20 and 23 would show, even a blank.
TEST_F(ActivityIndicatorsTest, WritesOnlyInsideTheBoxes) {
  console.setForeground(3);
  console.clearScreen();
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      if (isInner(r, c) || (r >= 24 && c == kColumns)) continue;
      console.moveTo(r, c);
      console.printText("X");
    }
  }
  console.setForeground(14);
  const Frame before = console.frame();
  const Cell blankInYellow{' ', 0x0E};

  for (int n = 1; n <= 2 * 506; ++n) {
    pass();
    int changed = 0;
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) {
        if (isInner(r, c) || console.cell(r, c) == before[r - 1][c - 1]) continue;
        // The one exception: the blank at row 21, column 1 when the opening cycle ends.
        if (r == 21 && c == 1 && n >= 23 && console.cell(r, c) == blankInYellow) continue;
        if (++changed <= 3) ADD_FAILURE() << "pass " << n << " wrote row " << r << " column " << c;
      }
    }
    if (n == 22) {
      EXPECT_EQ(console.cell(21, 1), before[20][0]) << "written before pass 23";
    }
    if (n == 23) {
      EXPECT_EQ(console.cell(21, 1), blankInYellow);
    }
  }
}

// On the real panel the frame around the boxes stays as drawn, row 21 column 1 included.
TEST_F(ActivityIndicatorsTest, LeavesThePanelAsDrawn) {
  const Frame panel = console.frame();
  for (int n = 1; n <= 506; ++n) {
    pass();
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) {
        if (isInner(r, c)) continue;
        // Row 21 column 1 gets a blank in the panel's yellow; it looked blank before.
        if (r == 21 && c == 1) {
          EXPECT_EQ(console.cell(r, c).ch, ' ') << "pass " << n;
          continue;
        }
        if (console.cell(r, c) != panel[r - 1][c - 1]) {
          ADD_FAILURE() << "pass " << n << " changed row " << r << " column " << c;
          return;
        }
      }
    }
  }
}

TEST_F(ActivityIndicatorsTest, DrawingThePanelAgainKeepsThePositions) {
  for (int n = 0; n < 5; ++n) pass();
  ASSERT_EQ(markColumn(console, kOpeningRow), 41);
  ASSERT_EQ(markColumn(console, kClosingRow), 28);

  drawPanel();
  EXPECT_EQ(markColumn(console, kOpeningRow), 0);
  EXPECT_EQ(markColumn(console, kClosingRow), 0);
  EXPECT_EQ(indicators.openingPosition(), 40);
  EXPECT_EQ(indicators.closingPosition(), 28);

  pass();  // the marks go on at the columns after those before the redrawing
  EXPECT_EQ(markColumn(console, kOpeningRow), 40);
  EXPECT_EQ(markColumn(console, kClosingRow), 29);
}

}  // namespace
}  // namespace tav49
