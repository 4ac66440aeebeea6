// The pass timing: the time since the previous timing step, from the clock texts alone,
// shown as HH:MM:SS on row 15. A pass across midnight shows its real length; a pass of a
// day or more shows its length modulo a day.
#pragma once

#include <string>
#include <string_view>

#include "screen/text_console.h"

namespace tav49 {

// 3600 x hh + 60 x mm + ss of a clock text hh:mm:ss.
int secondsOfDay(std::string_view clockText);

class PassTiming {
 public:
  explicit PassTiming(std::string startClockText) : previous_(std::move(startClockText)) {}

  // One timing step against the clock text just read.
  void step(TextConsole& console, const std::string& currentClockText);

  const std::string& previousClockText() const { return previous_; }
  const std::string& elapsedText() const { return elapsed_; }

 private:
  std::string previous_;
  std::string elapsed_;
};

}  // namespace tav49
