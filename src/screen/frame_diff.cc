#include "screen/frame_diff.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/digit_pairs.h"
#include "base/utf8.h"
#include "screen/cp437.h"
#include "screen/line_screen.h"

namespace tav49 {
namespace {

// DOS colour numbers in ANSI order: DOS 1 is blue, ANSI 1 is red.
constexpr std::array<int, 8> kAnsiOfDos = {0, 4, 2, 6, 1, 5, 3, 7};

struct Glyph {
  char bytes[4];
  std::uint8_t size;
};

using GlyphTable = std::array<Glyph, 256>;

constexpr Glyph utf8Glyph(char32_t cp) {
  Glyph glyph{};
  glyph.size = static_cast<std::uint8_t>(putUtf8(glyph.bytes, cp));
  return glyph;
}

// Without UTF-8 the box and shade glyphs fall back to ASCII, the rest of the non-ASCII to
// "?": shades and blocks "#", vertical lines "|", horizontal "-" and "=", corners and
// junctions "+".
constexpr char asciiGlyph(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x00 || byte == 0xFF) return ' ';
  if ((byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF)) return '#';
  if (byte == 0xB3 || byte == 0xBA) return '|';
  if (byte == 0xC4) return '-';
  if (byte == 0xCD) return '=';
  if (byte >= 0xB4 && byte <= 0xDA) return '+';
  return '?';
}

// The glyphs of every byte for each character set, made at compile time: a start draws
// its first frame without making one.
constexpr GlyphTable kUtf8Glyphs = [] {
  GlyphTable table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = utf8Glyph(cp437Glyph(byte));
  return table;
}();
constexpr GlyphTable kAsciiGlyphs = [] {
  GlyphTable table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = {{asciiGlyph(byte)}, 1};
  return table;
}();

const GlyphTable& glyphTable(Charset charset) {
  return charset == Charset::kUtf8 ? kUtf8Glyphs : kAsciiGlyphs;
}

bool isBlank(std::uint8_t ch) {
  return ch == ' ' || ch == 0x00 || ch == 0xFF;
}

// Blanks look alike whatever their foreground; only the background shows.
bool sameOnScreen(const Cell& a, const Cell& b) {
  if (isBlank(a.ch) && isBlank(b.ch)) return (a.attr & 0x70) == (b.attr & 0x70);
  return a == b;
}

static_assert(sizeof(Cell) == 2, "cells compare as bytes");

// Four cells as one word, and the masks that pick their characters, or their characters
// and backgrounds, out of it.
using FourCells = std::array<Cell, 4>;
constexpr std::uint64_t kCharacters = std::bit_cast<std::uint64_t>(
    FourCells{{{0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}}});
constexpr std::uint64_t kCharactersAndBackgrounds = std::bit_cast<std::uint64_t>(
    FourCells{{{0xFF, 0x70}, {0xFF, 0x70}, {0xFF, 0x70}, {0xFF, 0x70}}});
constexpr std::uint64_t kFourBlanks =
    std::bit_cast<std::uint64_t>(FourCells{{{' ', 0}, {' ', 0}, {' ', 0}, {' ', 0}}});

std::uint64_t wordOf(const Cell* cells) {
  std::uint64_t word;
  std::memcpy(&word, cells, sizeof word);
  return word;
}

// Four blanks where four blanks of the same background are shown: nothing to draw (the
// screen after a clear in another colour, most of a repaint).
bool blanksAsShown(std::uint64_t shown, std::uint64_t wanted) {
  return (wanted & kCharacters) == kFourBlanks &&
         ((shown ^ wanted) & kCharactersAndBackgrounds) == 0;
}

// The digits of 0 to 999, written at `at`; returns the end. Rows, columns and colour
// numbers are all below 1000.
char* putNumber(char* at, int n) {
  if (n >= 100) {
    *at++ = static_cast<char>('0' + n / 100);
    n %= 100;
    *at++ = kDigitPairs[2 * n];
  } else if (n >= 10) {
    *at++ = kDigitPairs[2 * n];
  }
  *at++ = kDigitPairs[2 * n + 1];
  return at;
}

// The bytes of a frame, gathered in a small buffer and appended to the output in pieces
// (one piece for a steady frame) rather than a sequence at a time.
class FrameBytes {
 public:
  static constexpr std::size_t kMostAtOnce = 32;  // the longest sequence put at once

  explicit FrameBytes(std::string& out) : out_(out) {}
  FrameBytes(const FrameBytes&) = delete;
  FrameBytes& operator=(const FrameBytes&) = delete;

  // Where the next bytes go, with room for kMostAtOnce of them; endAt tells where they end.
  char* at() {
    if (used_ > sizeof buffer_ - kMostAtOnce) flush();
    return buffer_ + used_;
  }
  void endAt(char* end) { used_ = static_cast<std::size_t>(end - buffer_); }
  void add(std::string_view bytes) {
    char* to = at();
    std::memcpy(to, bytes.data(), bytes.size());
    endAt(to + bytes.size());
  }
  // Appends what is gathered to the output.
  void flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

 private:
  std::string& out_;
  char buffer_[512];
  std::size_t used_ = 0;
};

void addCursorPosition(int row, int column, FrameBytes& bytes) {
  char* end = bytes.at();
  *end++ = '\x1b';
  *end++ = '[';
  end = putNumber(end, row);
  *end++ = ';';
  end = putNumber(end, column);
  *end++ = 'H';
  bytes.endAt(end);
}

void moveCursor(TerminalView& view, int row, int column, FrameBytes& bytes) {
  if (view.row == row && view.column == column) return;
  addCursorPosition(row, column, bytes);
  view.row = row;
  view.column = column;
}

void setAttribute(int& shown, int attr, FrameBytes& bytes) {
  if (shown == attr) return;
  const int fg = attr & 0x0F;
  char* end = bytes.at();
  std::memcpy(end, "\x1b[0;", 4);
  end = putNumber(end + 4, (fg < 8 ? 30 : 90) + kAnsiOfDos[fg & 7]);
  *end++ = ';';
  end = putNumber(end, 40 + kAnsiOfDos[(attr >> 4) & 7]);
  if (attr & 0x80) {
    *end++ = ';';
    *end++ = '5';
  }
  *end++ = 'm';
  bytes.endAt(end);
  shown = attr;
}

void setAttribute(TerminalView& view, int attr, FrameBytes& bytes) {
  setAttribute(view.attr, attr, bytes);
}

}  // namespace

char32_t terminalGlyph(std::uint8_t byte, Charset charset) {
  if (charset == Charset::kUtf8) return cp437Glyph(byte);
  return static_cast<unsigned char>(asciiGlyph(byte));
}

void renderFrame(const TextConsole& console, Charset charset, TerminalView& view,
                 std::string& out) {
  const GlyphTable& glyphs = glyphTable(charset);
  const Frame& next = console.frame();
  const int rows = std::min(view.rows, kRows);
  const int columns = std::min(view.columns, kColumns);
  FrameBytes bytes(out);

  // After a repaint every row is compared; otherwise only those the console has written.
  const bool everyRow = !view.cellsKnown || console.clears() != view.clears;
  if (everyRow) {
    // Repaint, or the model was cleared: clear in black, then draw whatever is not a
    // black blank.
    setAttribute(view, TextConsole::kInitialAttribute, bytes);
    bytes.add("\x1b[2J");
    for (auto& line : view.cells) line.fill(Cell{' ', TextConsole::kInitialAttribute});
    view.cellsKnown = true;
    view.clears = console.clears();
  }
  if (view.cursorVisible != 0 && console.cursorHidden()) {
    bytes.add("\x1b[?25l");  // hidden before drawing, so no cursor flickers across the screen
    view.cursorVisible = 0;
  }

  // A cell that differs on screen from what is shown there: the cursor and colour where
  // they are not yet, then its glyph.
  const auto drawGlyph = [&](int r, int c, const Cell& cell, Cell& shown) {
    if (view.row != r || view.column != c) moveCursor(view, r, c, bytes);
    if (view.attr != cell.attr) setAttribute(view, cell.attr, bytes);
    const Glyph& glyph = glyphs[cell.ch];
    char* to = bytes.at();
    std::memcpy(to, glyph.bytes, sizeof glyph.bytes);
    bytes.endAt(to + glyph.size);
    shown = cell;
    // After the last column the real cursor waits to wrap: its place is not known.
    if (c == columns) {
      view.row = view.column = 0;
    } else {
      ++view.column;
    }
  };
  const auto drawCell = [&](int r, int c) {
    const Cell& cell = next[r - 1][c - 1];
    Cell& shown = view.cells[r - 1][c - 1];
    if (shown == cell) return;
    if (sameOnScreen(shown, cell)) {
      shown = cell;  // a blank of another foreground: noted, so the row compares
      return;
    }
    drawGlyph(r, c, cell, shown);
  };

  // A steady frame compares only the cells written since the last one, as the console's
  // log of them tells, row by row from the top; otherwise the rows written.
  std::array<std::uint8_t, kRows + 1> firstWritten;
  std::array<std::uint8_t, kRows + 1> lastWritten;
  std::uint32_t rowsWritten = 0;  // bit r for row r
  const bool logged =
      !everyRow && console.changesSince(view.changesSeen, [&](int r, int first, int last) {
        const std::uint32_t bit = std::uint32_t{1} << r;
        if ((rowsWritten & bit) == 0) {
          rowsWritten |= bit;
          firstWritten[r] = static_cast<std::uint8_t>(first);
          lastWritten[r] = static_cast<std::uint8_t>(last);
        } else {
          firstWritten[r] = std::min(firstWritten[r], static_cast<std::uint8_t>(first));
          lastWritten[r] = std::max(lastWritten[r], static_cast<std::uint8_t>(last));
        }
      });
  view.changesSeen = console.changeCount();
  if (logged) {
    for (; rowsWritten != 0; rowsWritten &= rowsWritten - 1) {
      const int r = std::countr_zero(rowsWritten);
      if (r > rows) break;
      view.rowRevisions[r - 1] = console.rowRevision(r);
      const int last = std::min<int>(lastWritten[r], columns);
      for (int c = firstWritten[r]; c <= last; ++c) drawCell(r, c);
    }
  }

  for (int r = 1; r <= rows && !logged; ++r) {
    const std::uint64_t rowRevision = console.rowRevision(r);
    if (!everyRow && view.rowRevisions[r - 1] == rowRevision) continue;
    view.rowRevisions[r - 1] = rowRevision;
    const auto& want = next[r - 1];
    auto& shown = view.cells[r - 1];
    // Most rows are as the terminal shows them: a pass changes only a few cells.
    if (std::memcmp(shown.data(), want.data(), sizeof want) == 0) continue;
    for (int c = 1; c <= columns; ++c) {
      // Four cells at a time where they are unchanged (8 bytes: one compare).
      if ((c - 1) % 4 == 0 && c + 3 <= columns) {
        const std::uint64_t shownWord = wordOf(&shown[c - 1]);
        const std::uint64_t wantedWord = wordOf(&want[c - 1]);
        if (shownWord == wantedWord || blanksAsShown(shownWord, wantedWord)) {
          std::copy_n(&want[c - 1], 4, &shown[c - 1]);  // blanks of another foreground noted
          c += 3;
          continue;
        }
      }
      Cell& cell = shown[c - 1];
      if (cell == want[c - 1]) continue;
      if (sameOnScreen(cell, want[c - 1])) {
        cell = want[c - 1];  // a blank of another foreground: noted
        continue;
      }
      drawGlyph(r, c, want[c - 1], cell);
    }
  }

  if (console.beeps() != view.beeps) {
    bytes.add("\a");
    view.beeps = console.beeps();
  }
  if (!console.cursorHidden()) {
    moveCursor(view, std::min(console.row(), rows), std::min(console.column(), columns), bytes);
    if (view.cursorVisible != 1) {
      bytes.add("\x1b[?25h");
      view.cursorVisible = 1;
    }
  }
  bytes.flush();
}

void renderLines(const LineScreen& screen, Charset charset, LinesView& view, std::string& out) {
  const GlyphTable& glyphs = glyphTable(charset);
  FrameBytes bytes(out);
  const auto rows = static_cast<std::size_t>(screen.rows());
  const auto width = static_cast<std::size_t>(screen.columns());
  if (view.lines.size() != rows || (rows > 0 && view.lines[0].text.size() != width)) {
    // Unknown, or of another size: cleared in light grey on black, the cursor hidden.
    setAttribute(view.attr, TextConsole::kInitialAttribute, bytes);
    bytes.add("\x1b[2J\x1b[?25l");
    view.lines.assign(rows, ScreenLine{TextConsole::kInitialAttribute, std::string(width, ' ')});
  }
  const std::size_t shownRows = std::min(rows, static_cast<std::size_t>(view.rows));
  const std::size_t shownColumns = std::min(width, static_cast<std::size_t>(view.columns));
  for (std::size_t r = 0; r < shownRows; ++r) {
    const ScreenLine& want = screen.line(static_cast<int>(r + 1));
    ScreenLine& shown = view.lines[r];
    if (shown == want) continue;
    // A cell differs when its character does, or its colour and it is no blank.
    const auto differs = [&](std::size_t c) {
      const auto ch = static_cast<std::uint8_t>(want.text[c]);
      return ch != static_cast<std::uint8_t>(shown.text[c]) ||
             (shown.attr != want.attr && !isBlank(ch));
    };
    std::size_t first = 0;
    while (first < shownColumns && !differs(first)) ++first;
    std::size_t last = shownColumns;
    while (last > first && !differs(last - 1)) --last;
    if (first < last) {
      addCursorPosition(static_cast<int>(r + 1), static_cast<int>(first + 1), bytes);
      setAttribute(view.attr, want.attr, bytes);
      for (std::size_t c = first; c < last; ++c) {
        const Glyph& glyph = glyphs[static_cast<std::uint8_t>(want.text[c])];
        char* to = bytes.at();
        std::memcpy(to, glyph.bytes, sizeof glyph.bytes);
        bytes.endAt(to + glyph.size);
      }
    }
    shown = want;
  }
  bytes.flush();
}

void resetColours(TerminalView& view, std::string& out) {
  out += "\x1b[0m";
  view.attr = -1;
}

void appendEmergencyRestore(int row, int column, std::string& out) {
  FrameBytes bytes(out);
  bytes.add("\x18\x1b[0m");
  addCursorPosition(row, column, bytes);
  bytes.add("\x1b[?25h");
  bytes.flush();
}

}  // namespace tav49
