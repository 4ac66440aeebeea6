#include <time.h>

#include <string>

#include "host/wall_clock.h"
#include "screen/number_text.h"

namespace tav49 {

// The clock is read three times a pass; the local time and its texts are worked out once
// a second, both from the same reading.
const ClockReading& readWallClock() {
  static ClockReading latest{"", -1, ""};
  timespec reading{};
  clock_gettime(CLOCK_REALTIME, &reading);
  if (reading.tv_sec != latest.epochSeconds) {
    tm local{};
    localtime_r(&reading.tv_sec, &local);
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in the minute
    latest.text = clockFieldsText(local.tm_hour, local.tm_min, second);
    latest.date = dateFieldsText(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    latest.epochSeconds = reading.tv_sec;
  }
  return latest;
}

std::int64_t realtimeMicros() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

}  // namespace tav49
