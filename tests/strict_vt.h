// A strict VT terminal for checking the renderer, shared by its unit tests and the console
// fuzzer. It follows exactly the subset the renderer may send: CUP with both parameters,
// SGR 0/5/30-37/40-47/90-97, ED 2, DECTCEM, BEL and printable text (UTF-8, or ASCII only
// for the ASCII character set) with the pending wrap of the last column. Anything else is
// reported: a raw control byte, an unknown or malformed sequence, a cursor placed outside
// the terminal, bad UTF-8, and printing while the cursor waits to wrap after the last
// column (where real terminals disagree).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/frame_diff.h"
#include "screen/text_console.h"

namespace tav49 {

// Colours are DOS colour numbers; -1 is the terminal's own default, which no model cell
// can match.
struct VtCell {
  char32_t ch;
  int fg;
  int bg;
  bool blink;
};

class StrictVt {
 public:
  // Told what went wrong; when it returns, the terminal goes on with the next bytes.
  using Report = std::function<void(const std::string& what)>;

  // A terminal nobody has drawn on for us yet: what it holds is unknown (scramble 0).
  StrictVt(int rows, int columns, Charset charset, Report report);

  // What a terminal may look like after someone else drew on it, or after a resize to
  // rows x columns: every cell junk, the cursor, the colours and the cursor's visibility
  // anywhere, as the seed picks them.
  void scramble(int rows, int columns, std::uint8_t seed);

  // Interprets bytes the renderer sent.
  void feed(std::string_view bytes);

  // Reports where the terminal does not show the console: a glyph, its colours or blink
  // (a blank only by its background, as blanks look alike in any foreground), the cursor's
  // visibility and, when it is shown, its place. Beyond the model's 25x80 a larger
  // terminal must keep the blanks of the last erase.
  void checkShows(const TextConsole& console) const;

  const VtCell& at(int row, int column) const;
  int row() const { return row_; }
  int column() const { return column_; }
  bool pendingWrap() const { return pendingWrap_; }
  bool cursorVisible() const { return cursorVisible_; }
  int bells() const { return bells_; }  // every BEL fed so far

 private:
  std::size_t escape(std::string_view bytes, std::size_t at);
  void control(bool privateMode, const std::vector<long>& params, char final);
  void sgr(long parameter);
  std::size_t character(std::string_view bytes, std::size_t at);
  void put(char32_t ch);

  Charset charset_;
  Report report_;
  int rows_ = kRows;
  int columns_ = kColumns;
  std::vector<VtCell> cells_;
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  int fg_ = -1;
  int bg_ = -1;
  bool blink_ = false;
  bool cursorVisible_ = true;
  int bells_ = 0;
};

}  // namespace tav49
