// A libFuzzer target over the console model and the renderer. The input is a little
// program: the first byte picks the character set, then each step is an opcode byte and
// its operands. After every step the cursor must be on the screen and a failure must be
// exactly the one the arguments call for (5 for a place or colour out of range, 6 for a
// number without a display text), leaving the console as it was. At every "render now"
// step the renderer's bytes are run through a small VT interpreter that knows only the
// sequences the renderer may send; the terminal it keeps must then show the model (cells
// in the terminal's size, cursor and its visibility), and a second render must send
// nothing. Any violation stops the run with __builtin_trap().
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "screen/activity_indicators.h"
#include "screen/cp437.h"
#include "screen/failure.h"
#include "screen/frame_diff.h"
#include "screen/number_text.h"
#include "screen/status_panel.h"
#include "screen/text_console.h"

namespace tav49 {
namespace {

[[noreturn]] void violation(const char* what) {
  std::fprintf(stderr, "console fuzzer: %s\n", what);
  __builtin_trap();
}

void check(bool ok, const char* what) {
  if (!ok) violation(what);
}

// The operands of the program, read from the front; an exhausted input reads zeros.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
  bool empty() const { return left_ == 0; }
  std::uint8_t byte() {
    if (left_ == 0) return 0;
    --left_;
    return *data_++;
  }
  std::uint32_t word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return value;
  }
  // 0-127 in one byte (every row and column and the edges just outside them); a byte with
  // the top bit set is followed by any 32-bit value, negative ones included.
  int integer() {
    const std::uint8_t first = byte();
    if (first < 0x80) return first;
    return static_cast<std::int32_t>(word());
  }
  // Even selector: a whole number of -32768..32767; odd: any bit pattern (NaN, infinities,
  // subnormals, huge and tiny values).
  float real() {
    if ((byte() & 1) == 0) {
      const auto low = byte();
      const auto high = byte();
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
    }
    const std::uint32_t bits = word();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::string text(std::size_t length) {
    std::string out;
    while (length-- > 0 && left_ > 0) out += static_cast<char>(byte());
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t left_;
};

// One cell of the interpreted terminal. Colours are SGR-level: -1 is the terminal's own
// default, which no model cell can match.
struct ShownCell {
  char32_t ch = 0xFFFD;
  int fg = -1;
  int bg = -1;
  bool blink = false;
};

constexpr char32_t kJunk = 0xFFFD;  // what an unknown screen holds until it is redrawn

// A VT terminal reduced to the renderer's subset: CUP, SGR 0/5/30-37/40-47/90-97, ED 2,
// DECTCEM, BEL and printable UTF-8 with the pending wrap of the last column. Anything
// else the renderer sends is a violation.
class ShownTerminal {
 public:
  ShownTerminal(int rows, int columns) { scramble(rows, columns, 0); }

  // What a terminal may look like after someone else drew on it, or after a resize: every
  // cell junk, the cursor, colours and cursor visibility anywhere.
  void scramble(int rows, int columns, std::uint8_t seed) {
    rows_ = rows;
    columns_ = columns;
    cells_.assign(static_cast<std::size_t>(rows * columns), ShownCell{kJunk, seed % 16, 3, false});
    row_ = 1 + seed % rows;
    column_ = 1 + (seed * 7) % columns;
    pendingWrap_ = (seed & 1) != 0 && column_ == columns;
    fg_ = (seed & 2) ? -1 : seed % 16;
    bg_ = (seed & 4) ? -1 : seed % 8;
    blink_ = (seed & 8) != 0;
    cursorVisible_ = (seed & 16) != 0;
  }

  // Interprets one renderer output; returns the number of BELs in it.
  int feed(std::string_view bytes, bool asciiOnly) {
    int bells = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<std::uint8_t>(bytes[i]);
      if (b == 0x1B) {
        i = escape(bytes, i + 1);
      } else if (b == 0x07) {
        ++bells;
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        violation("raw control byte in the renderer's output");
      } else {
        check(!asciiOnly || b < 0x80, "non-ASCII byte with the ASCII character set");
        i = printable(bytes, i);
      }
    }
    return bells;
  }

  const ShownCell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
  }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool pendingWrap() const { return pendingWrap_; }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  std::size_t escape(std::string_view bytes, std::size_t i) {
    check(i < bytes.size() && bytes[i] == '[', "ESC not followed by [");
    ++i;
    const bool privateMode = i < bytes.size() && bytes[i] == '?';
    if (privateMode) ++i;
    std::vector<long> params;
    long value = -1;  // -1: the parameter is empty
    while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
      if (bytes[i] == ';') {
        params.push_back(value);
        value = -1;
      } else {
        value = (value < 0 ? 0 : value * 10) + (bytes[i] - '0');
        check(value < 100000, "absurd escape parameter");
      }
      ++i;
    }
    params.push_back(value);
    check(i < bytes.size(), "escape sequence cut short");
    const char final = bytes[i];
    check(final >= 0x40 && final <= 0x7E, "escape sequence without a final byte");
    if (privateMode) {
      check(params.size() == 1 && params[0] == 25 && (final == 'h' || final == 'l'),
            "private mode other than cursor show/hide");
      cursorVisible_ = final == 'h';
    } else if (final == 'H') {
      check(params.size() == 2 && params[0] >= 1 && params[0] <= rows_ && params[1] >= 1 &&
                params[1] <= columns_,
            "cursor position not absolute or outside the terminal");
      row_ = static_cast<int>(params[0]);
      column_ = static_cast<int>(params[1]);
      pendingWrap_ = false;
    } else if (final == 'J') {
      check(params.size() == 1 && params[0] == 2, "erase in display other than ED 2");
      for (auto& cell : cells_) cell = ShownCell{' ', fg_, bg_, blink_};
    } else if (final == 'm') {
      for (long p : params) sgr(p);
    } else {
      violation("escape sequence the renderer does not use");
    }
    return i + 1;
  }

  void sgr(long p) {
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
      violation("SGR parameter the renderer does not use");
    }
  }

  // ANSI colour order is red-first, the DOS palette blue-first.
  static int dosOfAnsi(long ansi) {
    static constexpr int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kDos[ansi];
  }

  std::size_t printable(std::string_view bytes, std::size_t i) {
    const auto b0 = static_cast<std::uint8_t>(bytes[i]);
    char32_t cp = 0;
    std::size_t length = 1;
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      cp = b0 & 0x1F;
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      cp = b0 & 0x0F;
      length = 3;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      cp = b0 & 0x07;
      length = 4;
    } else {
      violation("invalid UTF-8 lead byte");
    }
    check(i + length <= bytes.size(), "UTF-8 character cut short");
    for (std::size_t k = 1; k < length; ++k) {
      const auto b = static_cast<std::uint8_t>(bytes[i + k]);
      check((b & 0xC0) == 0x80, "invalid UTF-8 continuation byte");
      cp = cp << 6 | (b & 0x3F);
    }
    check((length == 3 && cp >= 0x800) || (length == 4 && cp >= 0x10000) || length < 3,
          "overlong UTF-8");
    check(cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF), "UTF-8 of a surrogate or beyond");
    check(cp < 0x80 || cp > 0x9F, "C1 control character in the renderer's output");
    // A character after the last column would wrap, and on the last row scroll: the
    // renderer must always place the cursor first.
    check(!pendingWrap_, "character written in the pending-wrap state");
    cells_[static_cast<std::size_t>((row_ - 1) * columns_ + (column_ - 1))] =
        ShownCell{cp, fg_, bg_, blink_};
    if (column_ == columns_) {
      pendingWrap_ = true;
    } else {
      ++column_;
    }
    return i + length;
  }

  int rows_ = kRows;
  int columns_ = kColumns;
  std::vector<ShownCell> cells_;
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  int fg_ = -1;
  int bg_ = -1;
  bool blink_ = false;
  bool cursorVisible_ = true;
};

bool blankByte(std::uint8_t ch) {
  return ch == ' ' || ch == 0x00 || ch == 0xFF;
}

bool blankGlyph(char32_t ch) {
  return ch == U' ' || ch == U'\u00A0';
}

// What the terminal shows must be the model: glyph, colours and blink; blanks look alike
// whatever their foreground, so only their background counts. Beyond the model's 25x80 a
// larger terminal keeps the blanks of the last erase.
void checkShown(const ShownTerminal& shown, const TextConsole& console, Charset charset) {
  for (int r = 1; r <= shown.rows(); ++r) {
    for (int c = 1; c <= shown.columns(); ++c) {
      const ShownCell& got = shown.at(r, c);
      if (r > kRows || c > kColumns) {
        check(got.ch == U' ', "the renderer wrote outside the 25x80 screen");
        continue;
      }
      const Cell& want = console.cell(r, c);
      const int bg = (want.attr >> 4) & 7;
      if (blankByte(want.ch) && blankGlyph(got.ch)) {
        check(got.bg == bg, "blank cell shown with the wrong background");
        continue;
      }
      const char32_t glyph = terminalGlyph(want.ch, charset);
      check(got.ch == glyph, "cell shown with the wrong glyph");
      check(got.fg == (want.attr & 0x0F) && got.bg == bg && got.blink == ((want.attr & 0x80) != 0),
            "cell shown with the wrong colours");
    }
  }
  if (console.cursorHidden()) {
    check(!shown.cursorVisible(), "cursor shown while the console hides it");
  } else {
    check(shown.cursorVisible(), "cursor hidden while the console shows it");
    check(!shown.pendingWrap() && shown.row() == std::min(console.row(), shown.rows()) &&
              shown.column() == std::min(console.column(), shown.columns()),
          "visible cursor not at the console's cursor");
  }
}

struct Snapshot {
  Frame frame;
  int row;
  int column;
  std::uint8_t attr;
  bool hidden;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const TextConsole& console) {
  return {console.frame(), console.row(), console.column(), console.attribute(),
          console.cursorHidden()};
}

// Runs one console step that may fail. `expected` is the failure number the arguments
// call for, 0 for none; a failure must leave the console exactly as it was.
template <typename Step>
void expectFailure(TextConsole& console, int expected, Step step) {
  const Snapshot before = snapshot(console);
  int got = 0;
  try {
    step();
  } catch (const Failure& failure) {
    got = failure.number();
    check(got == kArgumentOutOfRange || got == kNumericOverflow, "unknown failure number");
  } catch (...) {
    violation("an exception that is not a failure");
  }
  check(got == expected, got == 0 ? "missing failure" : "unexpected failure");
  if (got != 0) check(snapshot(console) == before, "a failed step changed the console");
}

enum Op : std::uint8_t {
  kClear,
  kMoveTo,
  kPrintText,
  kPrintNumber,
  kLineEnd,
  kSetForeground,
  kHandOver,
  kTakeBack,
  kRender,
  kStatusPanel,
  kIndicators,
  kRound,
  kOpCount
};

// Render flags.
constexpr std::uint8_t kResize = 1;    // a new terminal size; the screen is unknown
constexpr std::uint8_t kScramble = 2;  // someone else drew on the terminal
constexpr std::uint8_t kHandBack = 4;  // then give the terminal its own colours back

struct Run {
  explicit Run(Charset cs) : charset(cs), shown(kRows, kColumns) {}

  void render(std::uint8_t flags, Input& in) {
    if (flags & (kResize | kScramble)) {
      if (flags & kResize) {
        // Mostly around and below 80x25, sometimes larger.
        view.rows = 1 + in.byte() % 32;
        view.columns = 1 + in.byte() % 100;
      }
      view.invalidate();
      shown.scramble(view.rows, view.columns, in.byte());
    }
    std::string out;
    renderFrame(console, charset, view, out);
    if (flags & kHandBack) resetColours(view, out);
    const int bells = shown.feed(out, charset == Charset::kAscii);
    check(bells == (console.beeps() != soundedBeeps ? 1 : 0), "beeps not sounded once");
    soundedBeeps = console.beeps();
    checkShown(shown, console, charset);

    out.clear();
    renderFrame(console, charset, view, out);
    check(out.empty(), "an unchanged model was sent again");
  }

  Charset charset;
  TextConsole console;
  ActivityIndicators indicators;
  TerminalView view;
  ShownTerminal shown;
  std::uint64_t soundedBeeps = 0;
};

// One step of the program. Steps with an expected failure check it themselves; any other
// exception escaping here is a violation.
void operation(Run& run, Input& in) {
  TextConsole& console = run.console;
  switch (in.byte() % kOpCount) {
    case kClear:
      console.clearScreen();
      break;
    case kMoveTo: {
      const int row = in.integer();
      const int column = in.integer();
      const bool inside = row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
      expectFailure(console, inside ? 0 : kArgumentOutOfRange,
                    [&] { console.moveTo(row, column); });
      if (inside) check(console.row() == row && console.column() == column, "moveTo missed");
      break;
    }
    case kPrintText: {
      const std::string text = in.text(in.byte());
      const std::uint64_t beeps = console.beeps();
      console.printText(text);
      const auto bells = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\a'));
      check(console.beeps() == beeps + bells, "a BEL byte did not beep once");
      break;
    }
    case kPrintNumber: {
      const float value = in.real();
      expectFailure(console, std::isfinite(value) ? 0 : kNumericOverflow,
                    [&] { console.printNumber(value); });
      break;
    }
    case kLineEnd:
      console.lineEnd();
      break;
    case kSetForeground: {
      const int colour = in.integer();
      const bool valid = colour >= 0 && colour <= 31;
      expectFailure(console, valid ? 0 : kArgumentOutOfRange,
                    [&] { console.setForeground(colour); });
      break;
    }
    case kHandOver:
      console.handOver();
      check(!console.cursorHidden(), "cursor still hidden after hand-over");
      break;
    case kTakeBack:
      console.takeBack();
      check(console.cursorHidden(), "cursor shown after take-back");
      break;
    case kRender:
      run.render(in.byte(), in);
      break;
    case kStatusPanel: {
      const std::string version = in.text(in.byte() % 8);
      const std::string directory = in.text(in.byte() % 10);
      const std::string clock = in.text(in.byte() % 12);
      drawStatusPanel(console, version, directory, clock);
      break;
    }
    case kIndicators:
      if (in.byte() & 1) {
        run.indicators.stepOpening(console);
      } else {
        run.indicators.stepClosing(console);
      }
      break;
    case kRound: {
      const float value = in.real();
      // Ties go to the even integer: -32768.5 still rounds into range, 32767.5 does not.
      const bool inRange = value >= -32768.5f && value < 32767.5f;
      std::int16_t result = 0;
      expectFailure(console, inRange ? 0 : kNumericOverflow,
                    [&] { result = roundToInteger(value); });
      if (inRange) {
        const float off = std::fabs(static_cast<float>(result) - value);
        check(off < 0.5f || (off == 0.5f && result % 2 == 0), "not the nearest, ties to even");
      }
      break;
    }
  }
}

void step(Run& run, Input& in) {
  TextConsole& console = run.console;
  try {
    operation(run, in);
  } catch (...) {
    violation("a step that cannot fail threw");
  }
  check(console.row() >= 1 && console.row() <= kRows && console.column() >= 1 &&
            console.column() <= kColumns,
        "cursor outside the screen");
}

}  // namespace
}  // namespace tav49

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tav49;
  Input in(data, size);
  Run run(in.byte() & 1 ? Charset::kAscii : Charset::kUtf8);
  while (!in.empty()) step(run, in);
  run.render(0, in);  // the end of the program is a render too
  return 0;
}
