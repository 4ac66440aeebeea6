#include "screen/text_console.h"

#include "base/failure.h"
#include "screen/number_text.h"

namespace tav49 {
namespace {

bool hasControlBytes(std::string_view text) {
  for (char byte : text) {
    if (static_cast<std::uint8_t>(byte) < 0x20) return true;
  }
  return false;
}

}  // namespace

void TextConsole::clearScreen() {
  for (auto& line : frame_) line.fill(Cell{' ', attr_});
  for (auto& rowRevision : rowRevisions_) ++rowRevision;
  noteWholesale();
  row_ = 1;
  column_ = 1;
  ++clears_;
  ++revision_;
}

void TextConsole::outOfRange() {
  throw Failure(kArgumentOutOfRange, "cursor position out of range");
}

void TextConsole::printText(std::string_view text) {
  if (text.empty()) return;
  if (column_ - 1 + static_cast<long>(text.size()) > kColumns) newLine();
  if (column_ - 1 + static_cast<long>(text.size()) < kColumns && !hasControlBytes(text)) {
    // The common case, a text that ends before the last column and holds no byte below
    // 20: its cells in one go, as the byte-by-byte print below would leave them.
    const int row = row_;
    const int column = column_;
    const std::uint8_t attr = attr_;
    Cell* cells = &frame_[row - 1][column - 1];
    for (std::size_t i = 0; i < text.size(); ++i) {
      cells[i] = Cell{static_cast<std::uint8_t>(text[i]), attr};
    }
    ++rowRevisions_[row - 1];
    noteCells(row - 1, column - 1, column - 2 + static_cast<int>(text.size()));
    column_ = column + static_cast<int>(text.size());
    ++revision_;
    return;
  }
  // The control codes: 07, 09 to 0D and 1C to 1F, as the bits of one mask.
  constexpr std::uint32_t kControls = 1u << 0x07 | 1u << 0x09 | 1u << 0x0A | 1u << 0x0B |
                                      1u << 0x0C | 1u << 0x0D | 1u << 0x1C | 1u << 0x1D |
                                      1u << 0x1E | 1u << 0x1F;
  for (char byte : text) {
    const auto ch = static_cast<std::uint8_t>(byte);
    if (ch < 0x20 && (kControls >> ch & 1u) != 0) {
      control(ch);
    } else {
      put(ch);
    }
  }
  ++revision_;
}

void TextConsole::printNumber(double value) {
  printText(numberText(value) + " ");
}

void TextConsole::lineEnd() {
  newLine();
  ++revision_;
}

void TextConsole::setForeground(int colour) {
  if (colour < 0 || colour > 31) throw Failure(kArgumentOutOfRange, "colour out of range");
  const auto background = static_cast<std::uint8_t>(attr_ & 0x70);
  attr_ = colour < 16 ? background | colour : background | (colour - 16) | 0x80;
  ++revision_;
}

void TextConsole::handOver() {
  hidden_ = false;
  handedRow_ = row_;
  handedColumn_ = column_;
  ++revision_;
}

void TextConsole::takeBack() {
  row_ = handedRow_;
  column_ = handedColumn_;
  hidden_ = true;
  ++revision_;
}

// Column 1 of the next row; from rows 24 and 25, rows 2-24 move up and row 24 is blanked.
// Row 25 never scrolls.
void TextConsole::newLine() {
  column_ = 1;
  if (row_ < 24) {
    ++row_;
    return;
  }
  for (int r = 0; r < 23; ++r) frame_[r] = frame_[r + 1];
  frame_[23].fill(Cell{' ', attr_});
  for (int r = 0; r < 24; ++r) ++rowRevisions_[r];
  noteWholesale();
  row_ = 24;
}

void TextConsole::put(std::uint8_t ch) {
  // Read once: a byte stored into the frame could alias any member, so the compiler would
  // read them again after every store.
  const int row = row_;
  const int column = column_;
  frame_[row - 1][column - 1] = Cell{ch, attr_};
  ++rowRevisions_[row - 1];
  noteCells(row - 1, column - 1, column - 1);
  if (column == kColumns) {
    newLine();  // the automatic wrap
  } else {
    column_ = column + 1;
  }
}

// Cells just after the latest run, on its row, lengthen it; any others start a run.
void TextConsole::noteCells(int rowIndex, int firstIndex, int lastIndex) {
  const auto row = static_cast<std::uint8_t>(rowIndex);
  const auto first = static_cast<std::uint8_t>(firstIndex);
  const auto last = static_cast<std::uint8_t>(lastIndex);
  if (changeCount_ > 0) {
    ChangeRun& latest = changes_[(changeCount_ - 1) % kKeptChanges];
    if (latest.row == row && latest.last + 1 == first) {
      latest.last = last;
      return;
    }
  }
  changes_[changeCount_++ % kKeptChanges] = {row, first, last};
}

void TextConsole::noteWholesale() {
  changes_[changeCount_++ % kKeptChanges] = {kWholesale, 0, 0};
  wholesaleAt_ = changeCount_;
}

void TextConsole::control(std::uint8_t ch) {
  switch (ch) {
    case 0x07:
      ++beeps_;
      break;
    case 0x09:
      do put(' ');
      while ((column_ - 1) % 8 != 0);
      break;
    case 0x0A:
    case 0x0D:
      newLine();
      break;
    case 0x0B:
      row_ = 1;
      column_ = 1;
      break;
    case 0x0C:
      clearScreen();
      break;
    // Cursor moves stop at the edges of the screen.
    case 0x1C:
      if (column_ < kColumns) ++column_;
      break;
    case 0x1D:
      if (column_ > 1) --column_;
      break;
    case 0x1E:
      if (row_ > 1) --row_;
      break;
    case 0x1F:
      if (row_ < kRows) ++row_;
      break;
  }
}

void TextConsole::setTitle(std::string_view title) {
  if (title == title_) return;
  title_ = title;
  ++revision_;
}

}  // namespace tav49
