// The status panel on a real terminal: the whole screen the first pass leaves, cell by cell
// and colour by colour.
#include <gtest/gtest.h>
#include <vterm.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_session.h"

namespace tav49::testing {
namespace {

constexpr int kMagenta = 5;
constexpr int kGrey = 7;
constexpr int kYellow = 14;

// ANSI palette index to DOS colour number, as the harness reads them.
constexpr int kDosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int dosColour(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;
  const int index = colour.indexed.idx;
  return index < 8 ? kDosOfAnsi[index] : index < 16 ? 8 + kDosOfAnsi[index - 8] : -2;
}

// A second terminal emulator that the recorded output of a finished run is played into.
class Emulator {
 public:
  Emulator() : vterm_(vterm_new(25, 80)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, &cursorVisible_);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vterm_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(char byte) { vterm_input_write(vterm_, &byte, 1); }

  ScreenCell cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    ScreenCell result;
    if (cell.chars[0] == 0) result.text = " ";
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      appendUtf8(result.text, cell.chars[i]);
    }
    result.foreground = dosColour(cell.fg, true);
    result.background = dosColour(cell.bg, false);
    result.blink = cell.attrs.blink;
    return result;
  }
  std::string text(int row, int first = 1, int last = 80) const {
    std::string line;
    for (int column = first; column <= last; ++column) line += cell(row, column).text;
    return line;
  }
  std::string screenText() const {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += text(row) + "\n";
    return all;
  }
  bool cursorVisible() const { return cursorVisible_; }

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
};

// The screen a pass leaves stays on the terminal only until the next one draws over it, so
// it cannot be read while the program runs. The run is made short and deterministic with
// keys typed ahead instead (one is taken per pass), and its recorded output is played
// again into a second emulator, byte by byte: two emulators go in lockstep one byte apart,
// and when a byte makes `reached` hold for the one ahead, the one behind shows the screen
// as it was just before that byte.
std::unique_ptr<Emulator> screenBefore(const std::string& output,
                                       const std::function<bool(const Emulator&)>& reached) {
  Emulator ahead;
  auto behind = std::make_unique<Emulator>();
  for (char byte : output) {
    ahead.feed(byte);
    if (reached(ahead)) return behind;
    behind->feed(byte);
  }
  return nullptr;
}

// Splits UTF-8 text into its characters.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> result;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    result.emplace_back(text.substr(i, length));
    i += length;
  }
  return result;
}

std::string repeat(int count, std::string_view glyph) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

// Text printed from a column on in one colour; in a field checked by form, '#' is any digit.
struct Item {
  int row;
  int column;
  std::string text;
  int foreground;
};

struct Expected {
  std::string text = " ";  // " ": blank, whatever its colour
  int foreground = -1;
};

using ExpectedScreen = std::vector<std::vector<Expected>>;

ExpectedScreen layOut(const std::vector<Item>& items) {
  ExpectedScreen screen(26, std::vector<Expected>(81));
  for (const Item& item : items) {
    int column = item.column;
    for (const std::string& ch : characters(item.text)) {
      screen[item.row][column++] = {ch, ch == " " ? -1 : item.foreground};
    }
  }
  return screen;
}

// Every cell: the character (a digit where the form says '#'), the foreground of every
// non-blank cell, a black background, no blink. Returns the differences.
std::vector<std::string> differences(const Emulator& shown, const ExpectedScreen& want) {
  std::vector<std::string> found;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ScreenCell got = shown.cell(row, column);
      const Expected& cell = want[row][column];
      const bool digit = got.text.size() == 1 && got.text[0] >= '0' && got.text[0] <= '9';
      const bool textOk = cell.text == "#" ? digit : got.text == cell.text;
      const bool colourOk = cell.foreground < 0 || got.foreground == cell.foreground;
      if (!textOk || !colourOk || got.background != 0 || got.blink) {
        found.push_back("row " + std::to_string(row) + " column " + std::to_string(column) +
                        ": want '" + cell.text + "' fg " + std::to_string(cell.foreground) +
                        ", got '" + got.text + "' fg " + std::to_string(got.foreground) + " bg " +
                        std::to_string(got.background) + (got.blink ? " blink" : ""));
      }
    }
  }
  return found;
}

std::string firstFew(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size() && i < 12; ++i) joined += lines[i] + "\n";
  return joined;
}

// The frame of the first drawing, without the fields the passes fill in.
std::vector<Item> firstDrawing(const std::string& name) {
  const std::string shade = repeat(76, "░");
  return {
      {1, 1, "┌" + repeat(74, "─") + "┐", kGrey},
      {2, 1, "│", kGrey},
      {2, 28, "Tarvolin Version 4.9ß", kGrey},
      {2, 76, "│", kGrey},
      {3, 1, "│", kGrey},  // the credit line closes the box: two borders, 74 blanks
      {3, 76, "│", kGrey},
      {4, 1, "└" + repeat(74, "─") + "┘", kGrey},
      {5, 1, shade, kMagenta},
      {6, 1, shade, kMagenta},
      {7, 1, repeat(22, "░") + "╔" + repeat(25, "═") + "╗" + repeat(27, "░"), kMagenta},
      {8, 1, repeat(22, "░") + "║", kMagenta},
      {8, 26, "Tarvolin Version 4.9ß", kMagenta},
      {8, 49, "║" + repeat(27, "░"), kMagenta},
      {9, 1, repeat(22, "░") + "╚" + repeat(25, "═") + "╝" + repeat(27, "░"), kMagenta},
      {10, 1, shade, kMagenta},
      {12, 25, "Time started : ##:##:##", kYellow},
      {16, 10, "Output Directory for this workstation is : " + name, kYellow},
      {17, 24, "Type S to SHELL to dos", kYellow},
      {18, 28, "Press Q to QUIT", kYellow},
      {19, 22, "╔" + repeat(24, "═") + "╗", kYellow},
      {20, 3, "Opening file speed ║", kYellow},
      {20, 47, "║", kYellow},
      {21, 22, "╚" + repeat(24, "═") + "╝", kYellow},
      {22, 22, "╔" + repeat(24, "═") + "╗", kYellow},
      {23, 3, "Closing file speed ║", kYellow},
      {23, 47, "║", kYellow},
      {24, 22, "╚" + repeat(24, "═") + "╝", kYellow},
  };
}

// The date and clock of row 2, printed by every pass in yellow inside the grey box.
const std::vector<Item> kRowTwoFields = {
    {2, 3, "##-##-####", kYellow},
    {2, 67, "##:##:##", kYellow},
};

// What the first pass adds after its file work: the run counter, the time now, the
// elapsed time (the three times in columns 40-47) and the first marks of the indicators.
const std::vector<Item> kFirstPassFields = {
    {13, 21, "This test has been run 1 times", kYellow},
    {14, 25, "Time now     : ##:##:##", kYellow},
    {15, 11, "Elapsed time for last test : ##:##:##", kYellow},
    {20, 45, "░", kYellow},
    {23, 24, "░", kYellow},
};

class StatusPanelE2e : public ::testing::Test {
 protected:
  // Runs two passes: the first takes an "x", the second the "q" that ends the run.
  std::string recordTwoPasses(const std::string& name) {
    TerminalSession session({.args = {name}, .directory = dir_.path(), .typedAhead = "xq"});
    const ExitStatus status = session.waitForExit();
    EXPECT_TRUE(status.exited && status.code == 0) << session.screenText();
    return session.output();
  }

  TemporaryDirectory dir_;
};

TEST_F(StatusPanelE2e, TheWholeScreenAfterTheFirstPass) {
  const std::string name = "Ws01ab";  // six characters, shown as typed: columns 53 to 58
  const std::string output = recordTwoPasses(name);
  // The farewell screen of the second pass clears the panel. Whether the clear is sent as
  // one erase or cell by cell from the top left, the first byte that changes the top left
  // corner begins it; just before that byte the terminal shows what the first pass left,
  // with the second pass's date and clock on row 2.
  const auto shown = screenBefore(output, [drawn = false](const Emulator& screen) mutable {
    const bool corner = screen.cell(1, 1).text == "┌";
    if (corner) drawn = true;
    return drawn && !corner;
  });
  ASSERT_NE(shown, nullptr) << "the panel was never cleared";

  std::vector<Item> items = firstDrawing(name);
  items.insert(items.end(), kRowTwoFields.begin(), kRowTwoFields.end());
  items.insert(items.end(), kFirstPassFields.begin(), kFirstPassFields.end());
  const std::vector<std::string> wrong = differences(*shown, layOut(items));
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " cells differ, among them:\n"
                             << firstFew(wrong) << shown->screenText();
  EXPECT_FALSE(shown->cursorVisible()) << "the cursor is hidden while the test runs";
}

TEST_F(StatusPanelE2e, TheFieldsOfTheFirstPassAreEmptyUntilItsFileWorkIsDone) {
  const std::string name = "WS";
  const std::string output = recordTwoPasses(name);
  // The run counter of row 13 is the first thing the first pass prints after its file
  // work; just before it the first drawing stands with only the date and clock of row 2.
  const auto shown =
      screenBefore(output, [](const Emulator& screen) { return screen.cell(13, 21).text != " "; });
  ASSERT_NE(shown, nullptr) << "no run counter was shown";

  std::vector<Item> items = firstDrawing(name);
  items.insert(items.end(), kRowTwoFields.begin(), kRowTwoFields.end());
  const std::vector<std::string> wrong = differences(*shown, layOut(items));
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " cells differ, among them:\n"
                             << firstFew(wrong) << shown->screenText();
}

}  // namespace
}  // namespace tav49::testing
