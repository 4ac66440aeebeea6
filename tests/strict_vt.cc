/*
 * Replays a renderer's byte stream on a model terminal and compares the result with a console.
 * Each pass of the feed loop hands one byte, escape sequence or character to a handler, which
 * returns the index to go on from; sequences change the cursor, colours or cells, and characters
 * are stored with the colours then in force. Faults go to the report callback and interpretation
 * continues, so one feed can report several. The state carries over between feeds, but a sequence
 * or character split across two feeds counts as cut short.
 */
#include "strict_vt.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tav49 {
namespace {

constexpr char32_t kJunk = 0xFFFD;  // what an unknown screen holds until it is redrawn

// ANSI colour order is red-first, the DOS palette blue-first.
int dosOfAnsi(long ansi) {
  // Swaps the red and blue bits: ANSI 1 (red) becomes DOS 4, ANSI 4 becomes 1, and 2 (green)
  // stays. The index must be 0 to 7, which the ranges in sgr ensure.
  static constexpr int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kDos[ansi];
}

// Code page 437 shows bytes 0x00 and 0xFF as blanks, just like a space.
bool blankByte(std::uint8_t ch) {
  return ch == ' ' || ch == 0x00 || ch == 0xFF;
}

bool blankGlyph(char32_t ch) {
  return ch == U' ' || ch == U'\u00A0';
}

std::string atByte(std::size_t index) {
  return " at byte " + std::to_string(index);
}

std::string codePoint(char32_t ch) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(ch));
  return text;
}

}  // namespace

StrictVt::StrictVt(int rows, int columns, Charset charset, Report report)
    : charset_(charset), report_(std::move(report)) {
  scramble(rows, columns, 0);
}

void StrictVt::scramble(int rows, int columns, std::uint8_t seed) {
  rows_ = rows;
  columns_ = columns;
  // Junk is not a blank glyph, so even a cell that should be blank fails the comparison until it
  // is erased or written.
  cells_.assign(static_cast<std::size_t>(rows * columns), VtCell{kJunk, seed % 16, 3, false});
  row_ = 1 + seed % rows;
  column_ = 1 + (seed * 7) % columns;
  // A wrap can only be pending in the last column. With 80 columns, seed 57 gives column 1 + 399 %
  // 80 = 80 and is odd, so the wrap is pending.
  pendingWrap_ = (seed & 1) != 0 && column_ == columns;
  fg_ = (seed & 2) ? -1 : seed % 16;
  bg_ = (seed & 4) ? -1 : seed % 8;
  blink_ = (seed & 8) != 0;
  cursorVisible_ = (seed & 16) != 0;
}

const VtCell& StrictVt::at(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

void StrictVt::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // ESC and BEL must be tested before the general control range, which includes both.
    if (b == 0x1B) {
      i = escape(bytes, i);
    } else if (b == 0x07) {
      ++bells_;
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      report_("raw control byte " + std::to_string(b) + atByte(i));
      ++i;
    } else if (b >= 0x80 && charset_ == Charset::kAscii) {
      report_("non-ASCII byte " + std::to_string(b) + " for an ASCII terminal" + atByte(i));
      ++i;
    } else {
      i = character(bytes, i);
    }
  }
}

// A malformed sequence ends the interpretation of this output: what follows it cannot be
// read reliably.
std::size_t StrictVt::escape(std::string_view bytes, std::size_t start) {
  if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
    report_("ESC not followed by [" + atByte(start));
    // Only the ESC is skipped, so the byte after it is read again as ordinary input.
    return start + 1;
  }
  std::size_t i = start + 2;
  const bool privateMode = i < bytes.size() && bytes[i] == '?';
  if (privateMode) ++i;
  std::vector<long> params;
  long value = -1;  // -1: the parameter is empty
  for (; i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'); ++i) {
    if (bytes[i] == ';') {
      params.push_back(value);
      value = -1;
      continue;
    }
    // The first digit replaces the -1. Checking the limit after each digit keeps a long run of
    // digits from overflowing.
    value = (value < 0 ? 0 : value * 10) + (bytes[i] - '0');
    if (value >= 100000) {
      report_("absurd escape parameter" + atByte(start));
      return bytes.size();
    }
  }
  // The last parameter has no semicolon after it, so it is added here. The list is therefore never
  // empty: a bare ESC [ m yields one -1, and 5;31 yields 5 and 31.
  params.push_back(value);
  if (i >= bytes.size()) {
    report_("escape sequence cut short" + atByte(start));
    return bytes.size();
  }
  const char final = bytes[i];
  if (final < 0x40 || final > 0x7E) {
    report_("escape sequence without a final byte" + atByte(start));
    return bytes.size();
  }
  control(privateMode, params, final);
  return i + 1;
}

void StrictVt::control(bool privateMode, const std::vector<long>& params, char final) {
  if (privateMode) {
    if (params.size() == 1 && params[0] == 25 && (final == 'h' || final == 'l')) {
      cursorVisible_ = final == 'h';
    } else {
      report_(std::string("private mode other than cursor show/hide, ending in ") + final);
    }
    return;
  }
  switch (final) {
    case 'H':
      // An empty parameter is -1 and fails the lower bound, so a bare ESC [ H is reported too.
      if (params.size() != 2 || params[0] < 1 || params[0] > rows_ || params[1] < 1 ||
          params[1] > columns_) {
        report_("cursor position not absolute or outside the " + std::to_string(rows_) + "x" +
                std::to_string(columns_) + " terminal: " + std::to_string(params[0]) + "," +
                std::to_string(params.size() > 1 ? params[1] : -1));
        return;
      }
      row_ = static_cast<int>(params[0]);
      column_ = static_cast<int>(params[1]);
      // Apart from scramble, only a cursor placement ends a pending wrap; erasing or changing
      // colours leaves it.
      pendingWrap_ = false;
      return;
    case 'J':
      if (params.size() != 1 || params[0] != 2) {
        report_("erase in display other than ED 2");
        return;
      }
      // Erased cells take the colours in force, so the background set before the erase matters.
      // The cursor stays where it is.
      std::fill(cells_.begin(), cells_.end(), VtCell{U' ', fg_, bg_, blink_});
      return;
    case 'm':
      // Parameters apply from left to right: 0;31 ends in red, 31;0 in the default colours.
      for (long p : params) sgr(p);
      return;
    default:
      report_(std::string("escape sequence the renderer does not use, ending in ") + final);
  }
}

void StrictVt::sgr(long p) {
  if (p <= 0) {
    fg_ = bg_ = -1;
    blink_ = false;
  } else if (p == 5) {
    blink_ = true;
  } else if (p >= 30 && p <= 37) {
    fg_ = dosOfAnsi(p - 30);
  } else if (p >= 90 && p <= 97) {
    fg_ = 8 + dosOfAnsi(p - 90);
  } else if (p >= 40 && p <= 47) {
    bg_ = dosOfAnsi(p - 40);
  } else {
    report_("SGR parameter the renderer does not use: " + std::to_string(p));
  }
}

// Each continuation byte adds six bits: E2 95 90 gives 0x2, then 0x95, then 0x2550, the double
// horizontal line.
std::size_t StrictVt::character(std::string_view bytes, std::size_t start) {
  const auto lead = static_cast<std::uint8_t>(bytes[start]);
  char32_t cp = 0;
  std::size_t length = 1;
  if (lead < 0x80) {
    cp = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    cp = lead & 0x1F;
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    cp = lead & 0x0F;
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    cp = lead & 0x07;
    length = 4;
  } else {
    report_("invalid UTF-8 lead byte" + atByte(start));
    return start + 1;
  }
  if (start + length > bytes.size()) {
    report_("UTF-8 character cut short" + atByte(start));
    return bytes.size();
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(bytes[start + k]);
    if ((next & 0xC0) != 0x80) {
      report_("invalid UTF-8 continuation byte" + atByte(start + k));
      // Only the lead byte is skipped, so the bytes after it are examined again and may bring
      // further reports.
      return start + 1;
    }
    cp = cp << 6 | (next & 0x3F);
  }
  // Two-byte overlongs need no test here, as the lead bytes C0 and C1 are already refused.
  if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000)) {
    report_("overlong UTF-8" + atByte(start));
  } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    report_("UTF-8 of a surrogate or beyond U+10FFFF" + atByte(start));
  } else if (cp >= 0x80 && cp <= 0x9F) {
    report_("C1 control character" + atByte(start));
  } else {
    put(cp);
  }
  return start + length;
}

// A character after the last column would wrap, and on the last row scroll: the renderer
// must always place the cursor first.
void StrictVt::put(char32_t ch) {
  // The character is dropped and the flag stays set, so each further one is reported until the
  // cursor is placed.
  if (pendingWrap_) {
    report_("printed after the last column without placing the cursor");
    return;
  }
  cells_[static_cast<std::size_t>((row_ - 1) * columns_ + (column_ - 1))] =
      VtCell{ch, fg_, bg_, blink_};
  if (column_ == columns_) {
    pendingWrap_ = true;
  } else {
    ++column_;
  }
}

void StrictVt::checkShows(const TextConsole& console) const {
  int differences = 0;
  const auto differs = [&](int r, int c, const std::string& what, const VtCell& got) {
    if (differences++ >= 5) return;  // the first few say enough
    report_("row " + std::to_string(r) + " column " + std::to_string(c) + ": " + what +
            "; the terminal shows " + codePoint(got.ch) + " fg " + std::to_string(got.fg) + " bg " +
            std::to_string(got.bg) + (got.blink ? " blinking" : ""));
  };
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c <= columns_; ++c) {
      const VtCell& got = at(r, c);
      if (r > kRows || c > kColumns) {
        if (got.ch != U' ') differs(r, c, "written outside the 25x80 screen", got);
        continue;
      }
      const Cell& want = console.cell(r, c);
      // Bits 0 to 3 are the foreground, 4 to 6 the background and 7 the blink: 0x1E is yellow (14)
      // on blue (1).
      const int bg = (want.attr >> 4) & 7;
      const bool same = blankByte(want.ch) && blankGlyph(got.ch)
                            ? got.bg == bg
                            : got.ch == terminalGlyph(want.ch, charset_) &&
                                  got.fg == (want.attr & 0x0F) && got.bg == bg &&
                                  got.blink == ((want.attr & 0x80) != 0);
      if (!same) {
        differs(r, c,
                "the model holds byte " + std::to_string(want.ch) + " attribute " +
                    std::to_string(want.attr),
                got);
      }
    }
  }
  if (console.cursorHidden()) {
    if (cursorVisible_) report_("cursor shown while the console hides it");
    return;
  }
  if (!cursorVisible_) report_("cursor hidden while the console shows it");
  // On a terminal smaller than the console the cursor is expected at the nearest edge: console row
  // 25 becomes row 20 of 20.
  const int wantRow = std::min(console.row(), rows_);
  const int wantColumn = std::min(console.column(), columns_);
  // A pending wrap counts as a wrong place even when row and column agree.
  if (pendingWrap_ || row_ != wantRow || column_ != wantColumn) {
    report_("visible cursor at " + std::to_string(row_) + "," + std::to_string(column_) +
            (pendingWrap_ ? " waiting to wrap" : "") + ", the console's at " +
            std::to_string(wantRow) + "," + std::to_string(wantColumn));
  }
}

}  // namespace tav49
