// A screen of whole lines, each in one colour, as many columns wide as the terminal: the
// live fleet view's model. Unlike the panel's console it takes the terminal's full width.
// Pure: it owns no descriptor; the terminal renders it (renderLines in frame_diff.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav49 {

struct ScreenLine {
  std::uint8_t attr = 0x07;
  std::string text;  // code page 437, as many bytes as the screen has columns
  bool operator==(const ScreenLine&) const = default;
};

class LineScreen {
 public:
  // Blank lines of light grey.
  LineScreen(int rows, int columns);

  int rows() const { return static_cast<int>(lines_.size()); }
  int columns() const { return columns_; }
  // Row 1-based; the text cut or filled with blanks to the width.
  void setLine(int row, int attr, std::string_view text);
  const ScreenLine& line(int row) const { return lines_[row - 1]; }

 private:
  int columns_;
  std::vector<ScreenLine> lines_;
};

}  // namespace tav49
