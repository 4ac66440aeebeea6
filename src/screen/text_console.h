// The console model: 25 rows of 80 cells, a cursor, a current attribute, and the printing
// rules every screen relies on (fit rule, automatic wrap, new-line step, control codes).
// Pure: it owns no descriptor; the terminal renders it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tav49 {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

using Frame = std::array<std::array<Cell, kColumns>, kRows>;

class TextConsole {
 public:
  static constexpr std::uint8_t kInitialAttribute = 0x07;  // light grey on black

  void clearScreen();
  // 1-based; out of range is failure 5.
  void moveTo(int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) outOfRange();
    row_ = row;
    column_ = column;
    ++revision_;
  }
  void printText(std::string_view text);
  void printNumber(double value);  // a blank, the number text, a blank
  void lineEnd();
  void setForeground(int colour);  // 0-31; 16-31 set the blink bit; else failure 5
  // The screen goes to another program (the shell) or back to the terminal at the end: the
  // cursor is shown where it stands, and its place is kept.
  void handOver();
  // The screen comes back from the shell: the cursor is hidden again, at the place it had
  // at the hand-over.
  void takeBack();

  const Frame& frame() const { return frame_; }
  const Cell& cell(int row, int column) const { return frame_[row - 1][column - 1]; }
  int row() const { return row_; }
  int column() const { return column_; }
  std::uint8_t attribute() const { return attr_; }
  bool cursorHidden() const { return hidden_; }
  // Beeps asked for by byte 07 since the start; the renderer sounds the new ones.
  std::uint64_t beeps() const { return beeps_; }
  // How many times the screen has been cleared: a renderer clears the terminal too.
  std::uint64_t clears() const { return clears_; }
  // The terminal window's title, in code page 437; empty: the terminal's own is left alone.
  // Not part of the screen: the renderer sends it beside the cells.
  void setTitle(std::string_view title);
  const std::string& title() const { return title_; }
  // Goes up on every change of the screen, cursor, attribute or title, so a renderer can skip an
  // unchanged model without comparing it.
  std::uint64_t revision() const { return revision_; }
  // Goes up whenever a cell of the row (1-25) may have changed, so a renderer need not
  // compare the rows a pass leaves alone.
  std::uint64_t rowRevision(int row) const { return rowRevisions_[row - 1]; }

  // The cells written, as a log of runs along a row, so that a renderer can compare only
  // those: changeCount() runs have been logged since the start, the latest kKeptChanges
  // kept. A renderer that has looked at the first `seen` runs calls changesSince(seen, f):
  // f(row, firstColumn, lastColumn) (1-based) for each later run and for run seen - 1,
  // which a later write may have lengthened; false, and no call, when the log cannot tell
  // (runs no longer kept, a clear or a scroll since), and the rows must be compared.
  static constexpr std::uint64_t kKeptChanges = 32;
  std::uint64_t changeCount() const { return changeCount_; }
  template <typename RunVisitor>
  bool changesSince(std::uint64_t seen, const RunVisitor& visit) const {
    const std::uint64_t from = seen == 0 ? 0 : seen - 1;
    if (wholesaleAt_ > seen || changeCount_ - from > kKeptChanges) return false;
    for (std::uint64_t i = from; i < changeCount_; ++i) {
      const ChangeRun& run = changes_[i % kKeptChanges];
      if (run.row != kWholesale) visit(run.row + 1, run.first + 1, run.last + 1);
    }
    return true;
  }

 private:
  struct ChangeRun {
    std::uint8_t row;  // 0-based, kWholesale for a clear or a scroll
    std::uint8_t first;
    std::uint8_t last;
  };
  static constexpr std::uint8_t kWholesale = 0xFF;

  [[noreturn]] static void outOfRange();
  void newLine();
  void put(std::uint8_t ch);
  void control(std::uint8_t ch);
  void noteCells(int rowIndex, int firstIndex, int lastIndex);
  void noteWholesale();

  Frame frame_{};
  int row_ = 1;
  int column_ = 1;
  std::uint8_t attr_ = kInitialAttribute;
  bool hidden_ = true;
  int handedRow_ = 1;
  int handedColumn_ = 1;
  std::uint64_t beeps_ = 0;
  std::uint64_t clears_ = 0;
  std::uint64_t revision_ = 0;
  std::array<std::uint64_t, kRows> rowRevisions_{};
  std::array<ChangeRun, kKeptChanges> changes_{};
  std::uint64_t changeCount_ = 0;
  std::uint64_t wholesaleAt_ = 0;  // changeCount_ just after the latest clear or scroll
  std::string title_;
};

// A print step that ends with a line end: one text item, then the new-line step.
inline void printLine(TextConsole& console, std::string_view text) {
  console.printText(text);
  console.lineEnd();
}

}  // namespace tav49
