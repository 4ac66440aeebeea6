/*
 * Builds a screen of blank lines and replaces one at a time, keeping every text exactly as wide as
 * the screen.
 */
#include "screen/line_screen.h"

namespace tav49 {

LineScreen::LineScreen(int rows, int columns)
    : columns_(columns),
      lines_(static_cast<std::size_t>(rows),
             ScreenLine{0x07, std::string(static_cast<std::size_t>(columns), ' ')}) {}

void LineScreen::setLine(int row, int attr, std::string_view text) {
  // Row 0 becomes a huge index, so at() throws for it too.
  ScreenLine& line = lines_.at(static_cast<std::size_t>(row - 1));
  line.attr = static_cast<std::uint8_t>(attr);
  const auto width = static_cast<std::size_t>(columns_);
  line.text.assign(text.substr(0, width));
  line.text.resize(width, ' ');
}

}  // namespace tav49
