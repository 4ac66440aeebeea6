#include "screen/frame_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "screen/cp437.h"
#include "screen/line_screen.h"
#include "screen/text_console.h"
#include "strict_vt.h"

namespace tav49 {
namespace {

// Seed of a scramble: junk everywhere, the cursor shown, the pen blinking in colour 9.
constexpr std::uint8_t kMessy = 25;

// A strict terminal whose every complaint fails the test, in the state someone else left
// it in: nothing may be assumed.
StrictVt messyTerminal(int rows = kRows, int columns = kColumns, Charset charset = Charset::kUtf8) {
  StrictVt vt(rows, columns, charset, [](const std::string& what) { ADD_FAILURE() << what; });
  vt.scramble(rows, columns, kMessy);
  return vt;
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

TEST(FrameDiff, FirstRenderRepaintsTheWholeScreen) {
  TextConsole console;
  drawSampler(console);
  TerminalView view;
  StrictVt vt = messyTerminal();
  const std::string out = render(console, view);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  vt.feed(out);
  vt.checkShows(console);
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
  StrictVt vt = messyTerminal();
  TerminalView fresh;
  vt.feed(render(console, fresh));
  vt.checkShows(console);
}

TEST(FrameDiff, CursorFollowsHandOverAndTakeBack) {
  TextConsole console;
  console.clearScreen();
  TerminalView view;
  StrictVt vt = messyTerminal();
  vt.feed(render(console, view));
  EXPECT_FALSE(vt.cursorVisible());

  console.moveTo(12, 48);
  console.handOver();
  std::string out = render(console, view);
  EXPECT_EQ(out, "\x1b[12;48H\x1b[?25h");
  vt.feed(out);
  vt.checkShows(console);

  // While it is shown, the cursor follows the console's, also after drawing.
  console.moveTo(5, 5);
  console.printText("abc");
  vt.feed(render(console, view));
  EXPECT_EQ(vt.row(), 5);
  EXPECT_EQ(vt.column(), 8);
  console.moveTo(24, 80);
  console.printText("z");  // wraps and scrolls in the model; the cursor ends at 24,1
  vt.feed(render(console, view));
  vt.checkShows(console);

  console.takeBack();
  out = render(console, view);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  vt.feed(out);
  vt.checkShows(console);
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
  StrictVt vt = messyTerminal(kRows, kColumns, Charset::kAscii);
  vt.feed(render(console, view, Charset::kAscii));  // any byte above 7F fails here
  vt.checkShows(console);
}

TEST(FrameDiff, SendsNoControlByteOfItsOwnButABeep) {
  TextConsole console;
  drawSampler(console);
  TerminalView view;
  StrictVt vt = messyTerminal();
  vt.feed(render(console, view));  // every glyph byte once: the strict terminal checks
  EXPECT_EQ(vt.bells(), 0);

  console.printText("\x07");
  std::string out = render(console, view);
  EXPECT_EQ(count(out, "\a"), 1u);
  vt.feed(out);
  EXPECT_EQ(vt.bells(), 1);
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
  StrictVt vt = messyTerminal(20, 60);  // reports anything placed or printed outside 20x60
  vt.feed(render(console, view));
  vt.checkShows(console);

  console.moveTo(25, 80);
  console.handOver();
  vt.feed(render(console, view));
  vt.checkShows(console);
}

TEST(FrameDiff, InvalidatedViewIsRepaintedWhole) {
  TextConsole console;
  drawSampler(console);
  TerminalView view;
  StrictVt vt = messyTerminal();
  vt.feed(render(console, view));

  vt.scramble(kRows, kColumns, kMessy);  // a shell drew over the screen
  view.invalidate();
  const std::string out = render(console, view);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  vt.feed(out);
  vt.checkShows(console);
}

// Random sequences of console operations, rendered step by step into one terminal: after
// every step the terminal must show the model.
TEST(FrameDiff, TerminalKeepsUpWithRandomChanges) {
  for (Charset charset : {Charset::kUtf8, Charset::kAscii}) {
    std::mt19937 random(49);
    TextConsole console;
    console.clearScreen();
    TerminalView view;
    StrictVt vt = messyTerminal(kRows, kColumns, charset);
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
      vt.checkShows(console);
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tav49

namespace tav49 {
namespace {

// The live view's lines on a strict terminal as wide as they are, or narrower (drawn
// clipped): every cell as the lines hold it, the last column of the last row too; an
// unchanged screen sends nothing; a changed cell is a cursor move and its glyph; a line's
// new colour redraws what is not blank.
TEST(RenderLines, DrawsTheLinesClippedAndThenOnlyWhatChanged) {
  for (const int columns : {100, 90}) {
    SCOPED_TRACE(columns);
    StrictVt vt = messyTerminal(kRows, columns);
    LineScreen screen(kRows, 100);
    for (int r = 1; r <= kRows; ++r) {
      screen.setLine(r, r % 16, std::string(static_cast<std::size_t>(r * 4 - 1), 'a') + "\xC4");
    }
    LinesView view;
    view.columns = columns;
    const auto draw = [&] {
      std::string out;
      renderLines(screen, Charset::kUtf8, view, out);
      vt.feed(out);
      return out;
    };
    const auto expectShown = [&] {
      for (int r = 1; r <= kRows; ++r) {
        const ScreenLine& line = screen.line(r);
        for (int c = 1; c <= columns; ++c) {
          const auto byte = static_cast<std::uint8_t>(line.text[c - 1]);
          ASSERT_EQ(vt.at(r, c).ch, cp437Glyph(byte)) << r << "," << c;
          if (byte != ' ') {
            ASSERT_EQ(vt.at(r, c).fg, line.attr & 0x0F) << r << "," << c;
          }
          ASSERT_EQ(vt.at(r, c).bg, 0) << r << "," << c;
        }
      }
    };
    draw();
    expectShown();
    EXPECT_FALSE(vt.cursorVisible());
    EXPECT_EQ(draw(), "");

    std::string text = screen.line(3).text;
    text[6] = 'Z';
    screen.setLine(3, 3, text);
    EXPECT_EQ(draw(), "\x1b[3;7H\x1b[0;36;40mZ");  // the pen was left at row 25's colour
    screen.setLine(3, 9, text);
    EXPECT_EQ(draw(), "\x1b[3;1H\x1b[0;94;40maaaaaaZaaaa\xE2\x94\x80");
    expectShown();
  }
}

}  // namespace
}  // namespace tav49
