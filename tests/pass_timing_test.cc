#include "app/pass_timing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/text_console.h"

namespace tav49 {
namespace {

constexpr std::uint8_t kYellow = 0x0E;
const std::string kLabel = "Elapsed time for last test : ";

std::string textAt(const TextConsole& console, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) text += static_cast<char>(console.cell(row, c).ch);
  return text;
}

TEST(SecondsOfDay, SumsTheThreeFields) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"00:00:00", 0},     {"00:00:59", 59},    {"00:01:00", 60},    {"01:00:00", 3600},
      {"09:05:03", 32703}, {"10:00:00", 36000}, {"19:06:08", 68768}, {"23:59:59", 86399},
  };
  for (const auto& [clock, seconds] : cases) {
    EXPECT_EQ(secondsOfDay(clock), seconds) << clock;
  }
}

struct TimingCase {
  std::string previous;
  std::string current;
  std::string elapsed;
  bool extraPrint;  // a pass of an hour or more
};

// What one timing step leaves on a console where the pass left the cursor at row 14,
// column 48. A timing step before it (from 09:59:58 to the previous clock text) leaves the
// elapsed text "00:00:02", which the extra print of this step must show.
void checkStep(const TimingCase& c, bool afterAnotherPass) {
  SCOPED_TRACE(c.previous + " -> " + c.current + (afterAnotherPass ? ", second pass" : ""));
  TextConsole console;
  console.setForeground(kYellow);
  PassTiming timing(afterAnotherPass ? "09:59:58" : c.previous);
  if (afterAnotherPass) {
    // secondsOfDay(previous) - 09:59:58 is 2 s for the rows that start at 10:00:00.
    timing.step(console, c.previous);
    console.clearScreen();
  }
  const std::string before = timing.elapsedText();
  console.moveTo(14, 48);

  timing.step(console, c.current);

  EXPECT_EQ(timing.elapsedText(), c.elapsed);
  EXPECT_EQ(timing.previousClockText(), c.current);
  EXPECT_EQ(textAt(console, 15, 1, 80),
            std::string(10, ' ') + kLabel + c.elapsed + std::string(33, ' '));
  for (int column = 11; column <= 47; ++column) {
    EXPECT_EQ(console.cell(15, column).attr, kYellow) << "row 15 column " << column;
  }
  EXPECT_EQ(console.row(), 15);
  EXPECT_EQ(console.column(), 48);
  EXPECT_EQ(console.attribute(), kYellow);

  const std::string extra = c.extraPrint ? before : "";
  EXPECT_EQ(textAt(console, 14, 1, 80),
            std::string(47, ' ') + extra + std::string(33 - extra.size(), ' '))
      << "row 14 holds the extra elapsed print";
  // Nothing else on the screen.
  for (int row = 1; row <= kRows; ++row) {
    if (row == 14 || row == 15) continue;
    EXPECT_EQ(textAt(console, row, 1, 80), std::string(80, ' ')) << "row " << row;
  }
}

TEST(PassTiming, ShowsTheTimeSinceThePreviousStep) {
  const std::vector<TimingCase> cases = {
      {"10:00:00", "10:00:00", "00:00:00", false},
      {"10:00:00", "10:00:01", "00:00:01", false},
      {"10:00:00", "10:00:59", "00:00:59", false},
      {"10:00:00", "10:01:00", "00:01:00", false},
      {"10:00:00", "10:12:34", "00:12:34", false},
      {"10:00:00", "10:59:59", "00:59:59", false},
      {"10:00:00", "11:00:00", "01:00:00", true},
      {"10:00:00", "11:00:59", "01:00:59", true},
      {"10:00:00", "11:02:05", "01:02:05", true},
      {"10:00:00", "19:06:07", "09:06:07", true},
      // 32768 s: past the 16-bit range, shown all the same.
      {"10:00:00", "19:06:08", "09:06:08", true},
      {"10:00:00", "20:00:00", "10:00:00", true},
      // Across midnight: the real length of the pass.
      {"23:59:58", "00:00:03", "00:00:05", false},
      {"23:59:59", "00:00:00", "00:00:01", false},
      {"23:00:00", "01:30:15", "02:30:15", true},
      {"10:00:01", "10:00:00", "23:59:59", true},
      {"00:00:00", "23:59:59", "23:59:59", true},
  };
  for (const TimingCase& c : cases) {
    checkStep(c, false);
    if (c.previous == "10:00:00") checkStep(c, true);
  }
}

TEST(PassTiming, EachStepMeasuresFromTheStepBefore) {
  TextConsole console;
  PassTiming timing("10:00:00");
  EXPECT_EQ(timing.elapsedText(), "");
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"10:00:03", "00:00:03"}, {"10:00:04", "00:00:01"}, {"11:00:04", "01:00:00"},
      {"11:00:04", "00:00:00"}, {"00:00:02", "12:59:58"},
  };
  for (const auto& [clock, elapsed] : steps) {
    console.moveTo(14, 48);
    timing.step(console, clock);
    EXPECT_EQ(timing.previousClockText(), clock);
    EXPECT_EQ(timing.elapsedText(), elapsed) << "at " << clock;
  }
}

}  // namespace
}  // namespace tav49
