// A libFuzzer target over the console model and the renderer. The input is a little
// program: the first byte picks the character set, then each step is an opcode byte and
// its operands. After every step the cursor must be on the screen and a failure must be
// exactly the one the arguments call for (5 for a place or colour out of range, 6 for a
// number without a display text), leaving the console as it was. At every "render now"
// step the renderer's bytes are run through the strict VT terminal of the tests
// (strict_vt.h), which knows only the sequences the renderer may send; that terminal must
// then show the model (cells in the terminal's size, cursor and its visibility), and a
// second render must send nothing. Any violation stops the run with __builtin_trap().
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/failure.h"
#include "screen/activity_indicators.h"
#include "screen/frame_diff.h"
#include "screen/number_text.h"
#include "screen/status_panel.h"
#include "screen/text_console.h"
#include "strict_vt.h"

namespace tav49 {
namespace {

[[noreturn]] void violation(const char* what) {
  std::fprintf(stderr, "console fuzzer: %s\n", what);
  __builtin_trap();
}

[[noreturn]] void terminalViolation(const std::string& what) {
  violation(what.c_str());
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
  explicit Run(Charset cs) : charset(cs), shown(kRows, kColumns, cs, terminalViolation) {}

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
    const int bellsBefore = shown.bells();
    shown.feed(out);
    check(shown.bells() - bellsBefore == (console.beeps() != soundedBeeps ? 1 : 0),
          "beeps not sounded once");
    soundedBeeps = console.beeps();
    shown.checkShows(console);

    out.clear();
    renderFrame(console, charset, view, out);
    check(out.empty(), "an unchanged model was sent again");
  }

  Charset charset;
  TextConsole console;
  ActivityIndicators indicators;
  TerminalView view;
  StrictVt shown;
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
