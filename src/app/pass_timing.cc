#include "app/pass_timing.h"

#include "screen/number_text.h"

namespace tav49 {
namespace {

constexpr int kSecondsPerDay = 86400;

int field(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

int secondsOfDay(std::string_view clockText) {
  return 3600 * field(clockText, 0) + 60 * field(clockText, 3) + field(clockText, 6);
}

void PassTiming::step(TextConsole& console, const std::string& currentClockText) {
  const int previousSeconds = secondsOfDay(previous_);
  previous_ = currentClockText;
  int difference = secondsOfDay(previous_) - previousSeconds;
  if (difference < 0) difference += kSecondsPerDay;  // the pass went past midnight

  int seconds = difference;
  int hours = 0;
  int minutes = 0;
  if (difference >= 3600) {
    seconds = difference % 3600;
    hours = (difference - seconds) / 3600;
    difference = seconds;
    console.printText(elapsed_);  // the extra print: the previous pass's elapsed text
    console.lineEnd();
  }
  if (difference >= 60) {
    seconds = difference % 60;
    minutes = (difference - seconds) / 60;
  }
  // Each field is the last two characters of the number text of 100 + its value: for the
  // values here (0 to 59) its two digits.
  elapsed_ = "00:00:00";
  putTwoDigits(elapsed_, 0, hours);
  putTwoDigits(elapsed_, 3, minutes);
  putTwoDigits(elapsed_, 6, seconds);
  console.moveTo(15, 11);
  console.printText("Elapsed time for last test : ");
  console.printText(elapsed_);
}

}  // namespace tav49
