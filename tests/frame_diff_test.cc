#include "screen/frame_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "screen/cp437.h"
#include "screen/text_console.h"

namespace tav49 {
namespace {

// ANSI colour n (SGR 30+n) is this DOS colour.
constexpr int kDosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct VtCell {
  char32_t ch = U' ';
  int fg = 7;
  int bg = 0;
  bool blink = false;
};

// A small, strict VT terminal that follows exactly the subset the renderer may send (CUP,
// SGR, ED 2, DECTCEM, BEL, printable text) and reports anything else: a raw control byte,
// an unknown sequence, a cursor placed outside the terminal, and printing while the cursor
// waits to wrap after the last column (where real terminals disagree).
class Vt {
 public:
  Vt(int rows, int columns, bool utf8)
      : rows_(rows), columns_(columns), utf8_(utf8), cells_(rows * columns) {}

  // What a terminal looks like after someone else used it: nothing may be assumed.
  void garble() {
    std::fill(cells_.begin(), cells_.end(), VtCell{U'?', 2, 3, true});
    row = rows_ / 2;
    column = 7;
    fg_ = 2;
    bg_ = 1;
    blink_ = true;
    cursorVisible = true;
  }

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = escape(bytes, i);
      } else if (b == 0x07) {
        ++bells;
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        ADD_FAILURE() << "raw control byte " << int{b} << " at " << i;
        ++i;
      } else if (b < 0x80) {
        put(b);
        ++i;
      } else if (!utf8_) {
        ADD_FAILURE() << "non-ASCII byte " << int{b} << " for an ASCII terminal";
        ++i;
      } else {
        i = utf8Character(bytes, i);
      }
    }
  }

  const VtCell& at(int r, int c) const { return cells_[(r - 1) * columns_ + (c - 1)]; }

  int row = 1;
  int column = 1;
  bool pendingWrap = false;
  bool cursorVisible = true;
  int bells = 0;

 private:
  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "ESC not followed by [ at " << i;
      return i + 1;
    }
    std::size_t j = i + 2;
    const bool privateMode = j < bytes.size() && bytes[j] == '?';
    if (privateMode) ++j;
    std::vector<int> params;
    int value = -1;
    for (; j < bytes.size(); ++j) {
      const char ch = bytes[j];
      if (ch >= '0' && ch <= '9') {
        value = (value < 0 ? 0 : value * 10) + (ch - '0');
      } else if (ch == ';') {
        params.push_back(value);
        value = -1;
      } else {
        break;
      }
    }
    if (j >= bytes.size()) {
      ADD_FAILURE() << "sequence cut short at " << i;
      return j;
    }
    params.push_back(value);
    control(privateMode, params, bytes[j]);
    return j + 1;
  }

  void control(bool privateMode, const std::vector<int>& params, char final) {
    const auto param = [&](std::size_t k, int otherwise) {
      return k < params.size() && params[k] >= 0 ? params[k] : otherwise;
    };
    if (privateMode) {
      if (params.size() == 1 && params[0] == 25 && (final == 'h' || final == 'l')) {
        cursorVisible = final == 'h';
      } else {
        ADD_FAILURE() << "unknown private sequence ending in " << final;
      }
      return;
    }
    switch (final) {
      case 'H': {
        const int r = param(0, 1);
        const int c = param(1, 1);
        if (r < 1 || r > rows_ || c < 1 || c > columns_) {
          ADD_FAILURE() << "cursor placed at " << r << "," << c << " outside the terminal";
          return;
        }
        row = r;
        column = c;
        pendingWrap = false;
        return;
      }
      case 'J':
        if (param(0, 0) != 2) ADD_FAILURE() << "erase other than the whole display";
        std::fill(cells_.begin(), cells_.end(), VtCell{U' ', fg_, bg_, false});
        return;
      case 'm':
        for (int p : params) {
          if (p <= 0) {
            fg_ = 7;
            bg_ = 0;
            blink_ = false;
          } else if (p >= 30 && p <= 37) {
            fg_ = kDosOfAnsi[p - 30];
          } else if (p >= 90 && p <= 97) {
            fg_ = 8 + kDosOfAnsi[p - 90];
          } else if (p >= 40 && p <= 47) {
            bg_ = kDosOfAnsi[p - 40];
          } else if (p == 5) {
            blink_ = true;
          } else {
            ADD_FAILURE() << "unexpected SGR " << p;
          }
        }
        return;
      default:
        ADD_FAILURE() << "unexpected sequence ending in " << final;
    }
  }

  std::size_t utf8Character(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : 0;
    if (length == 0 || i + length > bytes.size()) {
      ADD_FAILURE() << "bad UTF-8 at " << i;
      return i + 1;
    }
    char32_t cp = lead & (length == 2 ? 0x1F : 0x0F);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) {
        ADD_FAILURE() << "bad UTF-8 at " << i;
        return i + 1;
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    put(cp);
    return i + length;
  }

  void put(char32_t cp) {
    if (pendingWrap) {
      ADD_FAILURE() << "printed after the last column without placing the cursor";
      return;
    }
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
      ADD_FAILURE() << "printed at " << row << "," << column << " outside the terminal";
      return;
    }
    cells_[(row - 1) * columns_ + (column - 1)] = VtCell{cp, fg_, bg_, blink_};
    if (column == columns_) {
      pendingWrap = true;
    } else {
      ++column;
    }
  }

  int rows_;
  int columns_;
  bool utf8_;
  std::vector<VtCell> cells_;
  int fg_ = 7;
  int bg_ = 0;
  bool blink_ = false;
};

bool blankByte(std::uint8_t ch) {
  return ch == 0x20 || ch == 0x00 || ch == 0xFF;
}

// The terminal shows the model within its size: every glyph with its colours, every blank
// with its background (a blank looks the same in any foreground).
void expectShows(const Vt& vt, const TextConsole& console, Charset charset, int rows = kRows,
                 int columns = kColumns) {
  int reported = 0;
  for (int r = 1; r <= std::min(rows, kRows); ++r) {
    for (int c = 1; c <= std::min(columns, kColumns); ++c) {
      const Cell& want = console.cell(r, c);
      const VtCell& shown = vt.at(r, c);
      bool same;
      if (blankByte(want.ch)) {
        same = (shown.ch == U' ' || shown.ch == U'\u00A0') && shown.bg == (want.attr >> 4 & 7);
      } else {
        const char32_t glyph = terminalGlyph(want.ch, charset);
        same = shown.ch == glyph && shown.fg == (want.attr & 15) &&
               shown.bg == (want.attr >> 4 & 7) && shown.blink == ((want.attr & 0x80) != 0);
      }
      if (!same && reported++ < 5) {
        ADD_FAILURE() << "row " << r << " column " << c << ": model " << int{want.ch} << "/"
                      << int{want.attr} << ", terminal U+" << std::hex << int(shown.ch) << std::dec
                      << " fg " << shown.fg << " bg " << shown.bg;
      }
    }
  }
  if (!console.cursorHidden()) {
    EXPECT_TRUE(vt.cursorVisible);
    EXPECT_EQ(vt.row, std::min(console.row(), rows));
    EXPECT_EQ(vt.column, std::min(console.column(), columns));
  } else {
    EXPECT_FALSE(vt.cursorVisible);
  }
}

std::string render(const TextConsole& console, TerminalView& view,
                   Charset charset = Charset::kUtf8) {
  std::string out;
  renderFrame(console, charset, view, out);
  return out;
}

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The parameters of every SGR sequence in the output.
std::vector<std::vector<int>> sgrs(std::string_view out) {
  std::vector<std::vector<int>> all;
  for (auto at = out.find("\x1b["); at != std::string_view::npos; at = out.find("\x1b[", at + 1)) {
    const auto end = out.find_first_not_of("0123456789;", at + 2);
    if (end == std::string_view::npos || out[end] != 'm') continue;
    std::vector<int> params;
    int value = 0;
    for (auto k = at + 2; k < end; ++k) {
      if (out[k] == ';') {
        params.push_back(value);
        value = 0;
      } else {
        value = value * 10 + (out[k] - '0');
      }
    }
    params.push_back(value);
    all.push_back(params);
  }
  return all;
}

// A model with a little of everything: every byte that prints as a glyph, in many colours.
void drawSampler(TextConsole& console) {
  console.clearScreen();
  int colour = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const bool control = byte == 0x07 || byte == 0x09 || byte == 0x0A || byte == 0x0B ||
                         byte == 0x0C || byte == 0x0D || (byte >= 0x1C && byte <= 0x1F);
    if (control) continue;
    console.setForeground(colour++ % 32);
    console.printText(std::string(1, static_cast<char>(byte)));
  }
  console.moveTo(25, 70);
  console.printText("last row..");  // ends in column 80 of row 25
}

TEST(Cp437, MapsTheGlyphsOfTheScreens) {
  const std::vector<std::pair<std::uint8_t, char32_t>> glyphs = {
      {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBB, U'\u2557'}, {0xBC, U'\u255D'},
      {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xC4, U'\u2500'}, {0xC8, U'\u255A'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'}, {0xE1, U'\u00DF'},
  };
  for (const auto& [byte, glyph] : glyphs) {
    EXPECT_EQ(cp437Glyph(byte), glyph) << int{byte};
    EXPECT_EQ(cp437FromUnicode(glyph), byte) << int{byte};
  }
  EXPECT_EQ(cp437Glyph(0x1B), U'\u2190');  // ESC is drawn as a left arrow
  for (int byte = 0x20; byte < 0x7F; ++byte) EXPECT_EQ(cp437Glyph(byte), char32_t(byte));
}

TEST(Cp437, TheUpperHalfMapsBothWays) {
  for (int byte = 0x80; byte < 0x100; ++byte) {
    EXPECT_EQ(cp437FromUnicode(cp437Glyph(static_cast<std::uint8_t>(byte))), byte) << byte;
  }
  for (char32_t ch = 0; ch < 0x80; ++ch) EXPECT_EQ(cp437FromUnicode(ch), int(ch));
  EXPECT_EQ(cp437FromUnicode(U'\u20AC'), -1);  // the euro sign has no byte
}

TEST(FrameDiff, FirstRenderRepaintsTheWholeScreen) {
  TextConsole console;
  drawSampler(console);
  TerminalView view;
  Vt vt(kRows, kColumns, true);
  vt.garble();
  const std::string out = render(console, view);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  vt.feed(out);
  expectShows(vt, console, Charset::kUtf8);
}

TEST(FrameDiff, UnchangedModelRendersNothing) {
  TextConsole console;
  drawSampler(console);
  TerminalView view;
  render(console, view);
  EXPECT_EQ(render(console, view), "");

  console.moveTo(12, 48);
  console.handOver();
  render(console, view);
  EXPECT_EQ(render(console, view), "");
}

TEST(FrameDiff, OneChangedCellIsACursorMoveAndItsGlyph) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\xB0", "\xE2\x96\x91"},  // light shade
      {"\xE1", "\xC3\x9F"},      // sharp s
      {"A", "A"},
      {"\x1b", "\xE2\x86\x90"},  // ESC is its glyph, never a raw ESC
  };
  for (const auto& [byte, utf8] : cases) {
    TextConsole console;
    console.clearScreen();
    TerminalView view;
    render(console, view);
    console.moveTo(5, 10);
    console.printText(byte);
    EXPECT_EQ(render(console, view), "\x1b[5;10H" + utf8);
  }
}

TEST(FrameDiff, SendsColoursOnlyWhenTheyChange) {
  TextConsole console;
  console.clearScreen();
  TerminalView view;
  render(console, view);

  console.setForeground(14);
  console.moveTo(3, 1);
  console.printText("AB");
  console.moveTo(3, 10);
  console.printText("C");
  std::string out = render(console, view);
  EXPECT_EQ(sgrs(out).size(), 1u) << out;

  console.moveTo(4, 1);
  console.printText("D");
  out = render(console, view);
  EXPECT_EQ(sgrs(out).size(), 0u) << out;

  console.setForeground(5);
  console.printText("E");
  out = render(console, view);
  EXPECT_EQ(sgrs(out).size(), 1u) << out;

  // Yellow blanks over grey ones look the same: nothing to send at all.
  console.setForeground(14);
  console.moveTo(3, 20);
  console.printText("   ");
  EXPECT_EQ(render(console, view), "");
}

TEST(FrameDiff, MapsDosColoursToSgr) {
  // SGR foreground of DOS colours 0-15: DOS 1 is blue (34), DOS 4 red (31).
  const int sgrOf[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int colour = 0; colour <= 31; ++colour) {
    SCOPED_TRACE(colour);
    TextConsole console;
    console.clearScreen();
    TerminalView view;
    render(console, view);
    std::string reset;
    resetColours(view, reset);  // so that grey is sent too
    console.setForeground(colour);
    console.printText("x");
    const auto all = sgrs(render(console, view));
    ASSERT_EQ(all.size(), 1u);
    const std::vector<int>& params = all[0];
    const auto has = [&](int p) { return std::count(params.begin(), params.end(), p) == 1; };
    EXPECT_TRUE(has(sgrOf[colour % 16]));
    EXPECT_TRUE(has(40));  // the background stays black
    EXPECT_EQ(has(5), colour >= 16);
    for (int p : params) {
      EXPECT_TRUE(p == 0 || p == 5 || p == 40 || p == sgrOf[colour % 16]) << p;
    }
  }
}

TEST(FrameDiff, ColoursAreSentAgainAfterAReset) {
  TextConsole console;
  console.clearScreen();
  TerminalView view;
  render(console, view);
  std::string out;
  resetColours(view, out);
  EXPECT_EQ(out, "\x1b[0m");
  console.printText("x");  // the same grey as before the reset
  EXPECT_EQ(sgrs(render(console, view)).size(), 1u);
}

TEST(FrameDiff, PlacesTheCursorAbsolutelyAfterTheLastColumn) {
  TextConsole console;
  console.clearScreen();
  TerminalView view;
  render(console, view);

  console.moveTo(3, 80);
  console.printText("A");  // the model moves on to row 4, column 1
  console.printText("B");
  EXPECT_EQ(render(console, view), "\x1b[3;80HA\x1b[4;1HB");

  console.moveTo(10, 80);
  console.printText("C");
  render(console, view);
  console.moveTo(11, 1);
  console.printText("D");
  const std::string out = render(console, view);
  EXPECT_EQ(out.rfind("\x1b[11;1H", 0), 0u) << out;

  // Row 25, column 80: nothing may follow there that would scroll the terminal.
  console.moveTo(25, 79);
  console.printText("EF");
  console.moveTo(12, 48);
  console.handOver();
  Vt vt(kRows, kColumns, true);
  vt.garble();
  TerminalView fresh;
  vt.feed(render(console, fresh));
  expectShows(vt, console, Charset::kUtf8);
}

TEST(FrameDiff, CursorFollowsHandOverAndTakeBack) {
  TextConsole console;
  console.clearScreen();
  TerminalView view;
  Vt vt(kRows, kColumns, true);
  vt.garble();
  vt.feed(render(console, view));
  EXPECT_FALSE(vt.cursorVisible);

  console.moveTo(12, 48);
  console.handOver();
  std::string out = render(console, view);
  EXPECT_EQ(out, "\x1b[12;48H\x1b[?25h");
  vt.feed(out);
  expectShows(vt, console, Charset::kUtf8);

  // While it is shown, the cursor follows the console's, also after drawing.
  console.moveTo(5, 5);
  console.printText("abc");
  vt.feed(render(console, view));
  EXPECT_EQ(vt.row, 5);
  EXPECT_EQ(vt.column, 8);
  console.moveTo(24, 80);
  console.printText("z");  // wraps and scrolls in the model; the cursor ends at 24,1
  vt.feed(render(console, view));
  expectShows(vt, console, Charset::kUtf8);

  console.takeBack();
  out = render(console, view);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  vt.feed(out);
  expectShows(vt, console, Charset::kUtf8);
}

TEST(FrameDiff, AsciiFallbackDrawsTheFrameWithPlainCharacters) {
  const std::vector<std::pair<std::uint8_t, char>> cases = {
      {0xB0, '#'},
      {0xB3, '|'},
      {0xBA, '|'},
      {0xC4, '-'},
      {0xCD, '='},
      {0xBB, '+'},
      {0xBC, '+'},
      {0xBF, '+'},
      {0xC0, '+'},
      {0xC8, '+'},
      {0xC9, '+'},
      {0xD9, '+'},
      {0xDA, '+'},
      {0xE1, '?'},
      {0x80, '?'},
      {0x1B, '?'},
      {0x01, '?'},
      {0x7F, '?'},
      {'A', 'A'},
      {'~', '~'},
      // Box and shade glyphs the panel does not use fall back the same way.
      {0xB1, '#'},
      {0xDB, '#'},
      {0xC5, '+'},
      {0xCE, '+'},
      {0xB4, '+'},
  };
  for (const auto& [byte, ascii] : cases) {
    SCOPED_TRACE(int{byte});
    TextConsole console;
    console.clearScreen();
    TerminalView view;
    render(console, view, Charset::kAscii);
    console.moveTo(2, 3);
    console.printText(std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(render(console, view, Charset::kAscii), std::string("\x1b[2;3H") + ascii);
  }

  TextConsole console;
  drawSampler(console);
  TerminalView view;
  Vt vt(kRows, kColumns, false);
  vt.garble();
  vt.feed(render(console, view, Charset::kAscii));  // any byte above 7F fails here
  expectShows(vt, console, Charset::kAscii);
}

TEST(FrameDiff, SendsNoControlByteOfItsOwnButABeep) {
  TextConsole console;
  drawSampler(console);
  TerminalView view;
  Vt vt(kRows, kColumns, true);
  vt.feed(render(console, view));  // every glyph byte once: the strict terminal checks
  EXPECT_EQ(vt.bells, 0);

  console.printText("\x07");
  std::string out = render(console, view);
  EXPECT_EQ(count(out, "\a"), 1u);
  vt.feed(out);
  EXPECT_EQ(vt.bells, 1);
  EXPECT_EQ(render(console, view), "");  // an old beep does not sound again
}

TEST(FrameDiff, DrawsNothingBeyondTheTerminalSize) {
  TextConsole console;
  for (int r = 1; r <= kRows; ++r) {
    console.moveTo(r, 1);
    console.printText(std::string(r < 24 ? kColumns : kColumns - 1, static_cast<char>('A' + r)));
  }
  TerminalView view;
  view.rows = 20;
  view.columns = 60;
  Vt vt(20, 60, true);  // reports anything placed or printed outside 20x60
  vt.garble();
  vt.feed(render(console, view));
  expectShows(vt, console, Charset::kUtf8, 20, 60);

  console.moveTo(25, 80);
  console.handOver();
  vt.feed(render(console, view));
  expectShows(vt, console, Charset::kUtf8, 20, 60);
}

TEST(FrameDiff, InvalidatedViewIsRepaintedWhole) {
  TextConsole console;
  drawSampler(console);
  TerminalView view;
  Vt vt(kRows, kColumns, true);
  vt.feed(render(console, view));

  vt.garble();  // a shell drew over the screen
  view.invalidate();
  const std::string out = render(console, view);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  vt.feed(out);
  expectShows(vt, console, Charset::kUtf8);
}

// Random sequences of console operations, rendered step by step into one terminal: after
// every step the terminal must show the model.
TEST(FrameDiff, TerminalKeepsUpWithRandomChanges) {
  for (Charset charset : {Charset::kUtf8, Charset::kAscii}) {
    std::mt19937 random(49);
    TextConsole console;
    console.clearScreen();
    TerminalView view;
    Vt vt(kRows, kColumns, charset == Charset::kUtf8);
    vt.garble();
    for (int step = 0; step < 400; ++step) {
      SCOPED_TRACE(step);
      const int what = static_cast<int>(random() % 100);
      if (what < 40) {
        std::string text(random() % 30, ' ');
        for (char& ch : text) ch = static_cast<char>(random() % 256);
        console.printText(text);
      } else if (what < 60) {
        console.moveTo(1 + random() % kRows, 1 + random() % kColumns);
      } else if (what < 75) {
        console.setForeground(static_cast<int>(random() % 32));
      } else if (what < 88) {
        console.lineEnd();
      } else if (what < 90) {
        console.clearScreen();
      } else if (what < 95) {
        console.handOver();
      } else {
        console.takeBack();
      }
      vt.feed(render(console, view, charset));
      expectShows(vt, console, charset);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tav49
