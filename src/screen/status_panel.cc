/*
 * Paints the panel from the top down, header box, shaded title box and speed boxes, then goes back
 * up for the text lines between them. Until those labels, rows come from counting line ends and
 * not from moveTo, so one line more or less shifts all that follows off the cells the layout gives
 * to the passes.
 */
#include "screen/status_panel.h"

#include <string>

#include "screen/panel_layout.h"

namespace tav49 {
namespace {

constexpr int kMagenta = 5;
constexpr int kYellow = 14;

// A glyph of code page 437, one byte, count times.
std::string repeat(int count, std::string_view glyph) {
  // Takes only the first byte of the glyph, which must not be empty.
  return std::string(static_cast<std::size_t>(count), glyph.front());
}

// Code page 437 bytes of the frame glyphs.
constexpr std::string_view kShade = "\xB0";
constexpr std::string_view kLightVertical = "\xB3";
constexpr std::string_view kLightHorizontal = "\xC4";
constexpr std::string_view kDoubleVertical = "\xBA";
constexpr std::string_view kDoubleHorizontal = "\xCD";

void printLabel(TextConsole& console, const panel::Label& label) {
  console.moveTo(label.row, label.column);
  console.printText(label.text);
}

}  // namespace

void drawStatusPanel(TextConsole& console, std::string_view versionText,
                     std::string_view directoryName, std::string_view previousClockText) {
  const std::string shadeLine = repeat(76, kShade);
  // The speed boxes: their labels fill the margin left of the left border.
  const std::string boxMargin(panel::kBoxLeftBorder - 1, ' ');
  // 47 - 22 - 1 = 24 inner cells, so a box line is 21 + 1 + 24 + 1 = 47 cells wide.
  const int boxInner = panel::kBoxRightBorder - panel::kBoxLeftBorder - 1;
  const std::string speedBoxTop = boxMargin + "\xC9" + repeat(boxInner, kDoubleHorizontal) + "\xBB";
  const std::string speedBoxBottom =
      boxMargin + "\xC8" + repeat(boxInner, kDoubleHorizontal) + "\xBC";
  const std::string innerBlanks(boxInner, ' ');

  const std::string lightLine = repeat(74, kLightHorizontal);
  printLine(console, "\xDA" + lightLine + "\xBF");
  console.printText(std::string(kLightVertical) +
                    std::string(panel::kHeaderVersion.column - 2, ' ') +
                    std::string(panel::kHeaderVersion.text));
  console.printText(versionText);
  // 44 cells stand before the version text and 28 from here on, so the right border lands in
  // column 76 only when that text has four characters.
  printLine(console, std::string(27, ' ') + std::string(kLightVertical));
  printLine(console,
            std::string(kLightVertical) + std::string(74, ' ') + std::string(kLightVertical));
  printLine(console, "\xC0" + lightLine + "\xD9");

  console.setForeground(kMagenta);
  printLine(console, shadeLine);
  printLine(console, shadeLine);
  printLine(console, repeat(22, kShade) + "\xC9" + repeat(25, kDoubleHorizontal) + "\xBB" +
                         repeat(27, kShade));
  console.printText(repeat(panel::kTitleVersion.column - 4, kShade) + std::string(kDoubleVertical) +
                    "  " + std::string(panel::kTitleVersion.text));
  console.printText(versionText);
  printLine(console, "  " + std::string(kDoubleVertical) + repeat(27, kShade));
  printLine(console, repeat(22, kShade) + "\xC8" + repeat(25, kDoubleHorizontal) + "\xBC" +
                         repeat(27, kShade));
  printLine(console, shadeLine);

  console.setForeground(kYellow);
  // The title box ends on row 10; eight line ends from row 11 lead to row 19, the top of the first
  // speed box.
  for (int i = 0; i < 8; ++i) printLine(console, "");

  // Six box lines of 47 cells back to back: the fit rule puts each on a row of its own.
  console.printText(speedBoxTop);
  // One call for the whole line: the 21-cell label alone would still fit after the 47 cells of the
  // row above.
  console.printText(std::string(panel::kOpeningBoxLabel.text) + std::string(kDoubleVertical) +
                    innerBlanks + std::string(kDoubleVertical));
  console.printText(speedBoxBottom);
  console.printText(speedBoxTop);
  console.printText(std::string(panel::kClosingBoxLabel.text) + std::string(kDoubleVertical) +
                    innerBlanks + std::string(kDoubleVertical));
  // No line end after this one: on row 24 it would scroll the screen.
  console.printText(speedBoxBottom);

  printLabel(console, panel::kDirectoryLabel);
  // Starts at column 53, so a name of up to 28 bytes stays on this row.
  console.printText(directoryName);
  console.lineEnd();
  printLabel(console, panel::kShellHint);
  console.lineEnd();
  printLabel(console, panel::kQuitHint);
  console.lineEnd();
  // Drawn last, out of row order, because the cursor has to end after this clock text.
  printLabel(console, panel::kStartedLabel);
  console.printText(previousClockText);
}

}  // namespace tav49
