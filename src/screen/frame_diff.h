// The renderer's pure half: the bytes that bring a VT terminal from what it is known to
// show to what the console model holds. No I/O here; the terminal writes the result.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/line_screen.h"
#include "screen/text_console.h"

namespace tav49 {

enum class Charset { kUtf8, kAscii };

// What the terminal shows, as far as the renderer knows. Zero, -1 and false mean unknown:
// an unknown cursor or colour is always sent absolutely, unknown cells are repainted whole.
struct TerminalView {
  Frame cells{};
  bool cellsKnown = false;
  int row = 0;  // 1-based cursor position; 0 when unknown (for instance after column 80)
  int column = 0;
  int attr = -1;
  int cursorVisible = -1;  // 1 shown, 0 hidden, -1 unknown
  std::uint64_t beeps = 0;
  std::uint64_t clears = 0;                         // the console's clears already sent
  std::array<std::uint64_t, kRows> rowRevisions{};  // the console's row revisions drawn
  std::uint64_t changesSeen = 0;                    // and the runs of its change log
  int rows = kRows;  // the terminal's size: what lies beyond it is not drawn
  int columns = kColumns;

  void invalidate() {
    cellsKnown = false;
    row = column = 0;
    attr = -1;
    cursorVisible = -1;
  }
};

// The character the terminal shows for a code page 437 byte: its glyph in UTF-8; in plain
// ASCII, box and shade glyphs as look-alikes (| - = + #) and other non-ASCII as "?".
char32_t terminalGlyph(std::uint8_t byte, Charset charset);

// Appends to `out` the bytes that make the terminal show `console` (cells, beeps, cursor
// visibility and, when the cursor is visible, its position) and updates `view` to match.
void renderFrame(const TextConsole& console, Charset charset, TerminalView& view, std::string& out);

// What the terminal shows of a LineScreen, as far as the renderer knows: no lines (or
// lines of another size) mean unknown, and the next render clears and draws them all.
struct LinesView {
  std::vector<ScreenLine> lines;
  int attr = -1;     // the colour last sent; -1 unknown
  int rows = kRows;  // the terminal's size: what lies beyond it is not drawn
  int columns = kColumns;
};

// Appends to `out` the bytes that make the terminal show `screen`: the cells of each line
// that changed, from an absolute cursor position, the cursor kept hidden; updates `view`.
void renderLines(const LineScreen& screen, Charset charset, LinesView& view, std::string& out);

// Appends SGR 0, handing the terminal back in its own colours.
void resetColours(TerminalView& view, std::string& out);

// Appends what an emergency exit sends: cancel any sequence cut short, default colours,
// the cursor at row/column, visible.
void appendEmergencyRestore(int row, int column, std::string& out);

}  // namespace tav49
