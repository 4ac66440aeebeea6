#include "screen/status_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame_matchers.h"
#include "screen/panel_layout.h"
#include "screen/text_console.h"

namespace tav49 {
namespace {

constexpr std::string_view kVersion = "4.9\xE1";
constexpr std::string_view kDirectory = "WS0042";
constexpr std::string_view kClock = "10:20:30";
constexpr std::uint8_t kGrey = 0x07;
constexpr std::uint8_t kMagenta = 0x05;
constexpr std::uint8_t kYellow = 0x0E;

// The code page 437 bytes of a text written with the frame glyphs, so that the expected
// screen below reads as it looks.
std::string cp437(std::string_view utf8) {
  static const std::vector<std::pair<std::string_view, char>> glyphs = {
      {"░", '\xB0'}, {"│", '\xB3'}, {"║", '\xBA'}, {"╗", '\xBB'}, {"╝", '\xBC'},
      {"┐", '\xBF'}, {"└", '\xC0'}, {"─", '\xC4'}, {"╚", '\xC8'}, {"╔", '\xC9'},
      {"═", '\xCD'}, {"┘", '\xD9'}, {"┌", '\xDA'}, {"ß", '\xE1'},
  };
  std::string bytes;
  while (!utf8.empty()) {
    if (static_cast<unsigned char>(utf8[0]) < 0x80) {
      bytes += utf8[0];
      utf8.remove_prefix(1);
      continue;
    }
    bool found = false;
    for (const auto& [glyph, byte] : glyphs) {
      if (utf8.starts_with(glyph)) {
        bytes += byte;
        utf8.remove_prefix(glyph.size());
        found = true;
        break;
      }
    }
    if (!found) {
      ADD_FAILURE() << "no code page 437 byte for " << utf8;
      return bytes;
    }
  }
  return bytes;
}

// Columns `first` to `last` of `row` hold `text`; a single glyph fills the whole range.
struct Cells {
  int row;
  int first;
  int last;
  std::string_view text;
};

// Every non-blank cell the panel draws from row 1, column 1: the fields that the passes
// fill (date and clock on row 2, rows 13 to 15, the indicators) are still empty.
const std::vector<Cells> kPanel = {
    {1, 1, 1, "┌"},
    {1, 2, 75, "─"},
    {1, 76, 76, "┐"},
    {2, 1, 1, "│"},
    {2, 28, 44, "Tarvolin Version "},
    {2, 45, 48, "4.9ß"},
    {2, 76, 76, "│"},
    {3, 1, 1, "│"},  // the credit line closes the box at both sides
    {3, 76, 76, "│"},
    {4, 1, 1, "└"},
    {4, 2, 75, "─"},
    {4, 76, 76, "┘"},
    {5, 1, 76, "░"},
    {6, 1, 76, "░"},
    {7, 1, 22, "░"},
    {7, 23, 23, "╔"},
    {7, 24, 48, "═"},
    {7, 49, 49, "╗"},
    {7, 50, 76, "░"},
    {8, 1, 22, "░"},
    {8, 23, 23, "║"},
    {8, 26, 42, "Tarvolin Version "},
    {8, 43, 46, "4.9ß"},
    {8, 49, 49, "║"},
    {8, 50, 76, "░"},
    {9, 1, 22, "░"},
    {9, 23, 23, "╚"},
    {9, 24, 48, "═"},
    {9, 49, 49, "╝"},
    {9, 50, 76, "░"},
    {10, 1, 76, "░"},
    {12, 25, 39, "Time started : "},
    {12, 40, 47, "10:20:30"},
    {16, 10, 52, "Output Directory for this workstation is : "},
    {16, 53, 58, "WS0042"},
    {17, 24, 45, "Type S to SHELL to dos"},
    {18, 28, 42, "Press Q to QUIT"},
    {19, 22, 22, "╔"},
    {19, 23, 46, "═"},
    {19, 47, 47, "╗"},
    {20, 3, 21, "Opening file speed "},
    {20, 22, 22, "║"},
    {20, 47, 47, "║"},
    {21, 22, 22, "╚"},
    {21, 23, 46, "═"},
    {21, 47, 47, "╝"},
    {22, 22, 22, "╔"},
    {22, 23, 46, "═"},
    {22, 47, 47, "╗"},
    {23, 3, 21, "Closing file speed "},
    {23, 22, 22, "║"},
    {23, 47, 47, "║"},
    {24, 22, 22, "╚"},
    {24, 23, 46, "═"},
    {24, 47, 47, "╝"},
};

// The cells the panel prints (blanks inside its items included) and their colour; the
// header colour is whatever was in force when the drawing began.
struct Area {
  int firstRow;
  int lastRow;
  int first;
  int last;
  std::uint8_t attr;
};

std::vector<Area> panelAreas(std::uint8_t header) {
  return {
      {1, 4, 1, 76, header},     {5, 10, 1, 76, kMagenta},  {12, 12, 25, 47, kYellow},
      {16, 16, 10, 58, kYellow}, {17, 17, 24, 45, kYellow}, {18, 18, 28, 42, kYellow},
      {19, 24, 1, 47, kYellow},
  };
}

// `base` with the panel's characters and colours drawn over it.
Frame withPanel(Frame base, std::uint8_t header) {
  for (const Area& area : panelAreas(header)) {
    for (int r = area.firstRow; r <= area.lastRow; ++r) {
      for (int c = area.first; c <= area.last; ++c) base[r - 1][c - 1] = Cell{' ', area.attr};
    }
  }
  for (const Cells& cells : kPanel) {
    const std::string text = cp437(cells.text);
    const int width = cells.last - cells.first + 1;
    if (text.size() != 1 && static_cast<int>(text.size()) != width) {
      ADD_FAILURE() << "row " << cells.row << ": " << cells.text << " does not fill " << cells.first
                    << "-" << cells.last;
    }
    for (int c = cells.first; c <= cells.last; ++c) {
      const char ch = text.size() == 1 ? text[0] : text[c - cells.first];
      base[cells.row - 1][c - 1].ch = static_cast<std::uint8_t>(ch);
    }
  }
  return base;
}

void draw(TextConsole& console, std::string_view directory = kDirectory) {
  drawStatusPanel(console, kVersion, directory, kClock);
}

// The drawing ends after "Time started : hh:mm:ss", in yellow.
void expectCursorAfterTheStartTime(const TextConsole& console) {
  EXPECT_EQ(console.row(), panel::kStartedRow);
  EXPECT_EQ(console.column(), panel::kStartedColumn + 23);
  EXPECT_EQ(console.attribute(), kYellow);
}

TEST(StatusPanel, FirstDrawingFillsTheScreenCellByCell) {
  TextConsole console;
  console.clearScreen();
  draw(console);
  expectFrame(console.frame(), withPanel(filledFrame(' ', kGrey), kGrey));
  expectCursorAfterTheStartTime(console);
}

TEST(StatusPanel, DrawingAfterAShellHasAYellowHeader) {
  TextConsole console;
  console.clearScreen();
  draw(console);
  console.handOver();
  console.takeBack();
  console.clearScreen();  // in the yellow the first drawing left
  draw(console);
  expectFrame(console.frame(), withPanel(filledFrame(' ', kYellow), kYellow));
  expectCursorAfterTheStartTime(console);
}

TEST(StatusPanel, PassFieldsOnRowTwoAreYellowInsideTheGreyBox) {
  TextConsole console;
  console.clearScreen();
  draw(console);
  console.moveTo(panel::kHeaderRow, panel::kDateColumn);
  console.printText("03-01-1991");
  EXPECT_EQ(console.cell(panel::kHeaderRow, panel::kDateColumn).attr, kYellow);
  EXPECT_EQ(console.cell(panel::kHeaderRow, panel::kDateColumn + 9).attr, kYellow);
  EXPECT_EQ(console.cell(panel::kHeaderRow, 1).attr, kGrey);
  EXPECT_EQ(console.cell(panel::kHeaderRow, 2).attr, kGrey);
}

TEST(StatusPanel, DirectoryNameFollowsTheLabel) {
  for (std::string_view name : {"A", "abc", "WS0042"}) {
    SCOPED_TRACE(name);
    TextConsole console;
    console.clearScreen();
    draw(console, name);
    std::string row;
    for (int c = 1; c <= kColumns; ++c) {
      row += static_cast<char>(console.cell(panel::kDirectoryRow, c).ch);
    }
    EXPECT_EQ(row, std::string(9, ' ') + "Output Directory for this workstation is : " +
                       std::string(name) + std::string(28 - name.size(), ' '));
  }
}

// The drawing neither clears nor erases: what it does not print keeps the old content.
TEST(StatusPanel, KeepsEveryCellItDoesNotPrint) {
  TextConsole console;
  console.clearScreen();
  for (int r = 1; r <= kRows; ++r) {
    console.moveTo(r, 1);
    console.printText(std::string(r < 24 ? kColumns : kColumns - 1, 'X'));
  }
  Frame expected = filledFrame('X', kGrey);
  expected[23][79].ch = ' ';  // never written: writing there would scroll
  expected[24][79].ch = ' ';
  console.moveTo(1, 1);
  draw(console);
  expectFrame(console.frame(), withPanel(expected, kGrey));
}

}  // namespace
}  // namespace tav49
