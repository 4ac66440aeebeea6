#include "app/pass_timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "screen/panel_layout.h"
#include "screen/text_console.h"

namespace tav49 {
namespace {

constexpr std::uint8_t kYellow = 0x0E;
const std::string kLabel = "Elapsed time for last test : ";
// Where a pass leaves the cursor before its timing step: after the clock of "Time now".
constexpr int kAfterTimeNow = panel::kTimeNowColumn + 23;
// 2026-03-29 01:59:59 CET, the last second before the spring change in Berlin.
constexpr std::int64_t kSpringChange = 1774745999;
// 2026-10-25 02:59:59 CEST, the last second before the autumn change in Berlin.
constexpr std::int64_t kAutumnChange = 1792889999;

std::string textAt(const TextConsole& console, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) text += static_cast<char>(console.cell(row, c).ch);
  return text;
}

TEST(ElapsedText, SplitsWholeSecondsIntoHoursMinutesSeconds) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "00:00:00"},          {1, "00:00:01"},
      {59, "00:00:59"},         {60, "00:01:00"},
      {3599, "00:59:59"},       {3600, "01:00:00"},
      {3659, "01:00:59"},       {32767, "09:06:07"},
      {32768, "09:06:08"},  // past the 16-bit range: shown all the same
      {86399, "23:59:59"},      {86400, "24:00:00"},
      {93605, "26:00:05"},                              // a day or more: the hours in full
      {359999, "99:59:59"},     {360000, "100:00:00"},  // more digits when needed
      {10000000, "2777:46:40"}, {std::int64_t{1} << 40, "305419896:36:16"},
      {-1, "00:00:00"},  // a clock stepped backwards
      {-86400, "00:00:00"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(hoursMinutesSeconds(seconds), text) << seconds << " s";
  }
}

// Plain texts and numbers: GCC 12 at -O3 warns of a table of nested strings.
struct TimingCase {
  const char* what;
  const char* previousText;
  std::int64_t previousEpoch;
  const char* currentText;
  std::int64_t currentEpoch;
  const char* elapsed;
  bool extraPrint;  // a pass of an hour or more

  ClockReading previous() const { return {previousText, previousEpoch}; }
  ClockReading current() const { return {currentText, currentEpoch}; }
};

// What one timing step leaves on a console where the pass left the cursor after the clock
// text of the "Time now" line. A timing step before it (2 s before the previous reading)
// leaves the elapsed text "00:00:02", which the extra print of this step must show.
void checkStep(const TimingCase& c, bool afterAnotherPass) {
  SCOPED_TRACE(std::string(c.what) + (afterAnotherPass ? ", second pass" : ""));
  TextConsole console;
  console.setForeground(kYellow);
  PassTiming timing(afterAnotherPass ? ClockReading{"09:59:58", c.previousEpoch - 2}
                                     : c.previous());
  if (afterAnotherPass) {
    timing.step(console, c.previous());
    ASSERT_EQ(timing.elapsedText(), "00:00:02");
    console.clearScreen();
  }
  const std::string before = timing.elapsedText();
  console.moveTo(panel::kTimeNowRow, kAfterTimeNow);

  timing.step(console, c.current());

  EXPECT_EQ(timing.elapsedText(), c.elapsed);
  EXPECT_EQ(timing.previousClockText(), c.currentText);
  const int end =
      40 + static_cast<int>(std::string(c.elapsed).size());  // the column after the text
  EXPECT_EQ(textAt(console, panel::kElapsedRow, 1, 80),
            std::string(10, ' ') + kLabel + c.elapsed + std::string(81 - end, ' '));
  for (int column = panel::kElapsedColumn; column < end; ++column) {
    EXPECT_EQ(console.cell(panel::kElapsedRow, column).attr, kYellow) << "column " << column;
  }
  EXPECT_EQ(console.row(), panel::kElapsedRow);
  EXPECT_EQ(console.column(), end);
  EXPECT_EQ(console.attribute(), kYellow);

  const std::string extra = c.extraPrint ? before : "";
  EXPECT_EQ(textAt(console, panel::kTimeNowRow, 1, 80),
            std::string(47, ' ') + extra + std::string(33 - extra.size(), ' '))
      << "the time-now line holds the extra elapsed print";
  // Nothing else on the screen.
  for (int row = 1; row <= kRows; ++row) {
    if (row == panel::kTimeNowRow || row == panel::kElapsedRow) continue;
    EXPECT_EQ(textAt(console, row, 1, 80), std::string(80, ' ')) << "row " << row;
  }
}

TEST(PassTiming, ShowsTheRealtimeSecondsSinceThePreviousStep) {
  const TimingCase cases[] = {
      {"no time", "10:00:00", 36000, "10:00:00", 36000, "00:00:00", false},
      {"one second", "10:00:00", 36000, "10:00:01", 36001, "00:00:01", false},
      {"a minute", "10:00:00", 36000, "10:01:00", 36060, "00:01:00", false},
      {"just under an hour", "10:00:00", 36000, "10:59:59", 39599, "00:59:59", false},
      {"an hour", "10:00:00", 36000, "11:00:00", 39600, "01:00:00", true},
      {"hours", "10:00:00", 36000, "11:02:05", 39725, "01:02:05", true},
      {"past 16 bits", "10:00:00", 36000, "19:06:08", 68768, "09:06:08", true},
      {"midnight", "23:59:58", 86398, "00:00:03", 86403, "00:00:05", false},
      {"spring change", "01:59:59", kSpringChange, "03:00:00", kSpringChange + 1, "00:00:01",
       false},
      {"autumn change", "02:59:59", kAutumnChange, "02:00:00", kAutumnChange + 1, "00:00:01",
       false},
      {"a day and more", "10:00:00", 36000, "12:00:05", 36000 + 93605, "26:00:05", true},
      {"a whole day", "10:00:00", 36000, "10:00:00", 36000 + 86400, "24:00:00", true},
      {"over 99 hours", "10:00:00", 36000, "14:00:00", 36000 + 360000 + 14400, "104:00:00", true},
      {"clock stepped back 2 s", "10:00:00", 36000, "09:59:58", 35998, "00:00:00", false},
      {"clock stepped back a day", "10:00:00", 36000, "10:00:05", 36005 - 86400, "00:00:00", false},
  };
  for (const TimingCase& c : cases) {
    checkStep(c, false);
    checkStep(c, true);
  }
}

TEST(PassTiming, EachStepMeasuresFromTheStepBefore) {
  TextConsole console;
  PassTiming timing({"10:00:00", 1000});
  EXPECT_EQ(timing.elapsedText(), "");
  const std::vector<std::pair<ClockReading, std::string>> steps = {
      {{"10:00:03", 1003}, "00:00:03"}, {{"10:00:04", 1004}, "00:00:01"},
      {{"11:00:04", 4604}, "01:00:00"}, {{"11:00:04", 4604}, "00:00:00"},
      {{"11:00:01", 4601}, "00:00:00"},  // stepped back: the next step measures from here
      {{"11:00:03", 4603}, "00:00:02"},
  };
  for (const auto& [clock, elapsed] : steps) {
    console.moveTo(panel::kTimeNowRow, kAfterTimeNow);
    timing.step(console, clock);
    EXPECT_EQ(timing.previousClockText(), clock.text);
    EXPECT_EQ(timing.elapsedText(), elapsed) << "at " << clock.text;
  }
}

// After a pass of 100 hours or more, the shorter texts that follow leave no digit of it
// behind on the time-now and elapsed lines.
TEST(PassTiming, AShorterTextCoversALongerOne) {
  TextConsole console;
  PassTiming timing({"10:00:00", 0});
  const std::vector<std::int64_t> steps = {360000, 360000 + 3600, 360000 + 7200, 360000 + 7201};
  for (const std::int64_t epoch : steps) {
    console.moveTo(panel::kTimeNowRow, kAfterTimeNow);
    timing.step(console, {"10:00:00", epoch});
  }
  // The extra prints of "100:00:00" and then of "01:00:00"; the elapsed text "00:00:01".
  EXPECT_EQ(textAt(console, panel::kTimeNowRow, kAfterTimeNow, 10), "01:00:00  ");
  EXPECT_EQ(textAt(console, panel::kElapsedRow, 40, 10), "00:00:01  ");
}

}  // namespace
}  // namespace tav49
