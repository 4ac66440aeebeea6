// The status panel as a pass leaves it, cell by cell with colours, and the way to read a
// screen that stood only for a moment out of a recorded output.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expected_screens.h"
#include "screen/panel_layout.h"
#include "terminal_session.h"

namespace tav49 {

// The screen a pass leaves stays on the terminal only until the next one draws over it, so
// it cannot be read while the program runs. The run is made short and deterministic with
// keys typed ahead instead (one is taken per pass), and its recorded output is played
// again into a second emulator, byte by byte: two emulators go in lockstep one byte apart,
// and when a byte makes `reached` hold for the one ahead, the one behind shows the screen
// as it was just before that byte.
inline std::unique_ptr<EmulatedScreen> screenBefore(
    const std::string& output, const std::function<bool(const EmulatedScreen&)>& reached) {
  EmulatedScreen ahead;
  auto behind = std::make_unique<EmulatedScreen>();
  for (const char& byte : output) {
    ahead.feed(std::string_view(&byte, 1));
    if (reached(ahead)) return behind;
    behind->feed(std::string_view(&byte, 1));
  }
  return nullptr;
}

// Text printed from a column on in one colour; in a field checked by form, '#' is any digit.
struct Item {
  int row;
  int column;
  std::string text;
  int foreground;
};

struct Expected {
  std::string text = " ";  // " ": blank, whatever its colour
  int foreground = -1;
};

using ExpectedCells = std::vector<std::vector<Expected>>;

inline ExpectedCells layOut(const std::vector<Item>& items) {
  ExpectedCells screen(26, std::vector<Expected>(81));
  for (const Item& item : items) {
    int column = item.column;
    for (const std::string& ch : utf8Cells(item.text)) {
      screen[item.row][column++] = {ch, ch == " " ? -1 : item.foreground};
    }
  }
  return screen;
}

// Every cell: the character (a digit where the form says '#'), the foreground of every
// non-blank cell, a black background, no blink. Returns the differences.
// Screen is an EmulatedScreen or anything that shows cells as it does.
template <typename Screen>
std::vector<std::string> differences(const Screen& shown, const ExpectedCells& want) {
  std::vector<std::string> found;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ScreenCell got = shown.cell(row, column);
      const Expected& cell = want[row][column];
      const bool digit = got.text.size() == 1 && got.text[0] >= '0' && got.text[0] <= '9';
      const bool textOk = cell.text == "#" ? digit : got.text == cell.text;
      const bool colourOk = cell.foreground < 0 || got.foreground == cell.foreground;
      if (!textOk || !colourOk || got.background != 0 || got.blink) {
        found.push_back("row " + std::to_string(row) + " column " + std::to_string(column) +
                        ": want '" + cell.text + "' fg " + std::to_string(cell.foreground) +
                        ", got '" + got.text + "' fg " + std::to_string(got.foreground) + " bg " +
                        std::to_string(got.background) + (got.blink ? " blink" : ""));
      }
    }
  }
  return found;
}

inline std::string firstFew(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size() && i < 12; ++i) joined += lines[i] + "\n";
  return joined;
}

// The frame of the first drawing, without the fields the passes fill in.
inline std::vector<Item> firstDrawing(const std::string& name) {
  const std::string shade = repeat(76, "░");
  return {
      {1, 1, "┌" + repeat(74, "─") + "┐", kGrey},
      {2, 1, "│", kGrey},
      {2, 28, "Tarvolin Version 4.9ß", kGrey},
      {2, 76, "│", kGrey},
      {3, 1, "│", kGrey},  // the credit line closes the box: two borders, 74 blanks
      {3, 76, "│", kGrey},
      {4, 1, "└" + repeat(74, "─") + "┘", kGrey},
      {5, 1, shade, kMagenta},
      {6, 1, shade, kMagenta},
      {7, 1, repeat(22, "░") + "╔" + repeat(25, "═") + "╗" + repeat(27, "░"), kMagenta},
      {8, 1, repeat(22, "░") + "║", kMagenta},
      {8, 26, "Tarvolin Version 4.9ß", kMagenta},
      {8, 49, "║" + repeat(27, "░"), kMagenta},
      {9, 1, repeat(22, "░") + "╚" + repeat(25, "═") + "╝" + repeat(27, "░"), kMagenta},
      {10, 1, shade, kMagenta},
      {12, 25, "Time started : ##:##:##", kYellow},
      {16, 10, "Output Directory for this workstation is : " + name, kYellow},
      {17, 24, "Type S to SHELL to dos", kYellow},
      {18, 28, "Press Q to QUIT", kYellow},
      {19, 22, "╔" + repeat(24, "═") + "╗", kYellow},
      {20, 3, "Opening file speed ║", kYellow},
      {20, 47, "║", kYellow},
      {21, 22, "╚" + repeat(24, "═") + "╝", kYellow},
      {22, 22, "╔" + repeat(24, "═") + "╗", kYellow},
      {23, 3, "Closing file speed ║", kYellow},
      {23, 47, "║", kYellow},
      {24, 22, "╚" + repeat(24, "═") + "╝", kYellow},
  };
}

// The date and clock of row 2, printed by every pass in yellow inside the grey box.
inline const std::vector<Item> kRowTwoFields = {
    {panel::kHeaderRow, panel::kDateColumn, "##-##-####", kYellow},
    {panel::kHeaderRow, panel::kClockColumn, "##:##:##", kYellow},
};

// What the first pass adds after its file work: the run counter, the time now, the
// elapsed time (the three times in columns 40-47) and the first marks of the indicators.
inline const std::vector<Item> kFirstPassFields = {
    {panel::kRunCounterRow, panel::kRunCounterColumn, "This test has been run 1 times", kYellow},
    {panel::kTimeNowRow, panel::kTimeNowColumn, "Time now     : ##:##:##", kYellow},
    {panel::kElapsedRow, panel::kElapsedColumn, "Elapsed time for last test : ##:##:##", kYellow},
    {panel::kOpeningRow, panel::kOpeningFirstColumn, "░", kYellow},
    {panel::kClosingRow, panel::kClosingFirstColumn, "░", kYellow},
};

}  // namespace tav49
