// The pass timing: the time since the previous timing step, from the realtime clock's
// whole seconds, shown as HH:MM:SS on the panel's elapsed line. Midnight, a daylight-saving
// change or a clock stepped backwards cannot garble it; a pass of a day or more shows all
// its hours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "host/host.h"
#include "screen/panel_field.h"
#include "screen/panel_layout.h"
#include "screen/text_console.h"

namespace tav49 {

// HH:MM:SS of a number of seconds: the hours in as many digits as they need, at least
// two; a negative number (a clock stepped backwards) is 00:00:00.
std::string hoursMinutesSeconds(std::int64_t seconds);

class PassTiming {
 public:
  explicit PassTiming(ClockReading start) : previous_(std::move(start)) {}

  // One timing step against the clock reading just taken.
  void step(TextConsole& console, const ClockReading& current);

  const std::string& previousClockText() const { return previous_.text; }
  const std::string& elapsedText() const { return elapsed_; }

 private:
  ClockReading previous_;
  std::string elapsed_;
  std::int64_t elapsedSeconds_ = -1;  // what elapsed_ shows; none yet
  // How much of the time-now line the latest extra print covered: a shorter text is
  // followed by blanks over the rest of a longer one (hours of three digits or more).
  std::size_t extraShown_ = 0;
  // The elapsed line; a shorter text blanks the rest of a longer one there too.
  PanelLabel label_{panel::kElapsedLabel};
  PanelField value_{panel::kElapsedRow, panel::kElapsedLabel.end()};
};

}  // namespace tav49
