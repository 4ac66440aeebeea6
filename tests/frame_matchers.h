// Expected console frames built from placed texts, and a comparison that names the cells
// that differ.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "screen/text_console.h"

namespace tav49 {

// Cells written at a place: `text` from `column` of `row`, both counted from 1.
struct Span {
  int row;
  int column;
  std::string text;
};

inline Frame filledFrame(std::uint8_t ch, std::uint8_t attr) {
  Frame frame;
  for (auto& line : frame) line.fill(Cell{ch, attr});
  return frame;
}

// `base` with the spans written over it in `attr`.
inline Frame withSpans(Frame base, const std::vector<Span>& spans, std::uint8_t attr) {
  for (const Span& span : spans) {
    for (std::size_t i = 0; i < span.text.size(); ++i) {
      base[span.row - 1][span.column - 1 + i] = Cell{static_cast<std::uint8_t>(span.text[i]), attr};
    }
  }
  return base;
}

inline std::string rowText(const Frame& frame, int row) {
  std::string text;
  for (const Cell& cell : frame[row - 1]) text += static_cast<char>(cell.ch);
  return text;
}

// Cell by cell: the text of each row that differs, then the first cells whose attribute
// differs.
inline void expectFrame(const Frame& actual, const Frame& expected) {
  int reported = 0;
  for (int row = 1; row <= kRows; ++row) {
    EXPECT_EQ(rowText(actual, row), rowText(expected, row)) << "text of row " << row;
    for (int column = 1; column <= kColumns && reported < 5; ++column) {
      const std::uint8_t got = actual[row - 1][column - 1].attr;
      const std::uint8_t want = expected[row - 1][column - 1].attr;
      if (got == want) continue;
      ADD_FAILURE() << "row " << row << " column " << column << ": attribute " << int{got}
                    << ", expected " << int{want};
      ++reported;
    }
  }
}

}  // namespace tav49
