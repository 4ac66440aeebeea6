/*
 * Measures each step's gap from the clock reading kept by the step before, and turns it into text
 * only when its seconds changed, then prints it on the elapsed line.
 */
#include "app/pass_timing.h"

#include "screen/number_text.h"
#include "screen/panel_layout.h"

namespace tav49 {
namespace {

constexpr std::int64_t kSecondsPerHour = 3600;

// Prints the text and, where an earlier print there was longer, blanks over its rest.
void printOver(TextConsole& console, const std::string& text, std::size_t& shownBefore) {
  console.printText(text);
  if (shownBefore > text.size()) console.printText(std::string(shownBefore - text.size(), ' '));
  shownBefore = text.size();
}

}  // namespace

std::string hoursMinutesSeconds(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t hours = seconds / kSecondsPerHour;
  std::string text(hours < 10 ? "0" : "");
  text += std::to_string(hours);
  text += ":00:00";
  // Counted from the end, so longer hours do not shift it: 3725 makes "01:00:00", then 02 at 3 and
  // 05 at 6 give "01:02:05".
  const std::size_t minutesAt = text.size() - 5;
  putTwoDigits(text, minutesAt, static_cast<int>(seconds % kSecondsPerHour / 60));
  putTwoDigits(text, minutesAt + 3, static_cast<int>(seconds % 60));
  return text;
}

void PassTiming::step(TextConsole& console, const ClockReading& current) {
  const std::int64_t difference = current.epochSeconds - previousSeconds_;
  previousText_ = current.text;
  previousSeconds_ = current.epochSeconds;
  // Has to come before elapsed_ is renewed below; on a first step that text is still empty.
  if (difference >= kSecondsPerHour) {
    printOver(console, elapsed_, extraShown_);  // the extra print: the previous pass's text
    console.lineEnd();
  }
  const std::int64_t seconds = difference < 0 ? 0 : difference;
  // The initial -1 never equals a clamped value, so the first step always formats.
  if (seconds != elapsedSeconds_) {
    elapsed_ = hoursMinutesSeconds(seconds);
    elapsedSeconds_ = seconds;
  }
  label_.print(console);
  value_.print(console, elapsed_);
}

}  // namespace tav49
