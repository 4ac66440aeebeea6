#include "screen/frame_diff.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "screen/cp437.h"

namespace tav49 {
namespace {

// DOS colour numbers in ANSI order: DOS 1 is blue, ANSI 1 is red.
constexpr std::array<int, 8> kAnsiOfDos = {0, 4, 2, 6, 1, 5, 3, 7};

struct Glyph {
  char bytes[4];
  std::uint8_t size;
};

void encodeUtf8(char32_t cp, Glyph& glyph) {
  if (cp < 0x80) {
    glyph.bytes[0] = static_cast<char>(cp);
    glyph.size = 1;
  } else if (cp < 0x800) {
    glyph.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    glyph.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    glyph.size = 2;
  } else {
    glyph.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    glyph.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    glyph.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    glyph.size = 3;
  }
}

struct GlyphTables {
  std::array<Glyph, 256> utf8;
  std::array<Glyph, 256> ascii;
  GlyphTables() {
    for (int byte = 0; byte < 256; ++byte) {
      encodeUtf8(cp437Glyph(static_cast<std::uint8_t>(byte)), utf8[byte]);
      ascii[byte] = Glyph{
          {static_cast<char>(terminalGlyph(static_cast<std::uint8_t>(byte), Charset::kAscii))}, 1};
    }
  }
};

const GlyphTables& glyphTables() {
  static const GlyphTables tables;
  return tables;
}

bool isBlank(std::uint8_t ch) {
  return ch == ' ' || ch == 0x00 || ch == 0xFF;
}

// Blanks look alike whatever their foreground; only the background shows.
bool sameOnScreen(const Cell& a, const Cell& b) {
  if (isBlank(a.ch) && isBlank(b.ch)) return (a.attr & 0x70) == (b.attr & 0x70);
  return a == b;
}

void appendNumber(std::string& out, int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) out += digits[--count];
}

void appendCursorPosition(int row, int column, std::string& out) {
  out += "\x1b[";
  appendNumber(out, row);
  out += ';';
  appendNumber(out, column);
  out += 'H';
}

void moveCursor(TerminalView& view, int row, int column, std::string& out) {
  if (view.row == row && view.column == column) return;
  appendCursorPosition(row, column, out);
  view.row = row;
  view.column = column;
}

void setAttribute(TerminalView& view, int attr, std::string& out) {
  if (view.attr == attr) return;
  const int fg = attr & 0x0F;
  out += "\x1b[0;";
  appendNumber(out, (fg < 8 ? 30 : 90) + kAnsiOfDos[fg & 7]);
  out += ';';
  appendNumber(out, 40 + kAnsiOfDos[(attr >> 4) & 7]);
  if (attr & 0x80) out += ";5";
  out += 'm';
  view.attr = attr;
}

}  // namespace

// Without UTF-8 the box and shade glyphs fall back to ASCII, the rest of the non-ASCII to
// "?": shades and blocks "#", vertical lines "|", horizontal "-" and "=", corners and
// junctions "+".
char32_t terminalGlyph(std::uint8_t byte, Charset charset) {
  if (charset == Charset::kUtf8) return cp437Glyph(byte);
  if (byte >= 0x20 && byte < 0x7F) return byte;
  if (byte == 0x00 || byte == 0xFF) return U' ';
  if ((byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF)) return U'#';
  if (byte == 0xB3 || byte == 0xBA) return U'|';
  if (byte == 0xC4) return U'-';
  if (byte == 0xCD) return U'=';
  if (byte >= 0xB4 && byte <= 0xDA) return U'+';
  return U'?';
}

void renderFrame(const TextConsole& console, Charset charset, TerminalView& view,
                 std::string& out) {
  const auto& glyphs = charset == Charset::kUtf8 ? glyphTables().utf8 : glyphTables().ascii;
  const Frame& next = console.frame();
  const int rows = std::min(view.rows, kRows);
  const int columns = std::min(view.columns, kColumns);

  // After a repaint every row is compared; otherwise only those the console has written.
  const bool everyRow = !view.cellsKnown || console.clears() != view.clears;
  if (everyRow) {
    // Repaint, or the model was cleared: clear in black, then draw whatever is not a
    // black blank.
    setAttribute(view, TextConsole::kInitialAttribute, out);
    out += "\x1b[2J";
    for (auto& line : view.cells) line.fill(Cell{' ', TextConsole::kInitialAttribute});
    view.cellsKnown = true;
    view.clears = console.clears();
  }
  if (view.cursorVisible != 0 && console.cursorHidden()) {
    out += "\x1b[?25l";  // hidden before drawing, so no cursor flickers across the screen
    view.cursorVisible = 0;
  }

  static_assert(sizeof(Cell) == 2, "cells compare as bytes");
  for (int r = 1; r <= rows; ++r) {
    const std::uint64_t rowRevision = console.rowRevision(r);
    if (!everyRow && view.rowRevisions[r - 1] == rowRevision) continue;
    view.rowRevisions[r - 1] = rowRevision;
    const auto& want = next[r - 1];
    auto& shown = view.cells[r - 1];
    // Most rows are as the terminal shows them: a pass changes only a few cells.
    if (std::memcmp(shown.data(), want.data(), sizeof want) == 0) continue;
    for (int c = 1; c <= columns; ++c) {
      // Four cells at a time where they are unchanged (8 bytes: one compare).
      if ((c - 1) % 4 == 0 && c + 3 <= columns &&
          std::memcmp(&shown[c - 1], &want[c - 1], 4 * sizeof(Cell)) == 0) {
        c += 3;
        continue;
      }
      const Cell& cell = want[c - 1];
      if (shown[c - 1] == cell) continue;
      if (sameOnScreen(shown[c - 1], cell)) {
        shown[c - 1] = cell;  // a blank of another foreground: noted, so the row compares
        continue;
      }
      moveCursor(view, r, c, out);
      setAttribute(view, cell.attr, out);
      const Glyph& glyph = glyphs[cell.ch];
      out.append(glyph.bytes, glyph.size);
      shown[c - 1] = cell;
      // After the last column the real cursor waits to wrap: its place is not known.
      if (c == columns) {
        view.row = view.column = 0;
      } else {
        ++view.column;
      }
    }
  }

  if (console.beeps() != view.beeps) {
    out += '\a';
    view.beeps = console.beeps();
  }
  if (!console.cursorHidden()) {
    moveCursor(view, std::min(console.row(), rows), std::min(console.column(), columns), out);
    if (view.cursorVisible != 1) {
      out += "\x1b[?25h";
      view.cursorVisible = 1;
    }
  }
}

void resetColours(TerminalView& view, std::string& out) {
  out += "\x1b[0m";
  view.attr = -1;
}

void appendEmergencyRestore(int row, int column, std::string& out) {
  out += "\x18\x1b[0m";
  appendCursorPosition(row, column, out);
  out += "\x1b[?25h";
}

}  // namespace tav49
