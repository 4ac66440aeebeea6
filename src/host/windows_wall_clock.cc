// The realtime clock on Windows: the system time, its whole seconds since the epoch, and
// the local time of day and date worked out from it once a second.
#include <windows.h>

#include "host/wall_clock.h"
#include "host/windows_file_time.h"
#include "screen/number_text.h"

namespace tav49 {

// The clock is read three times a pass; the local time and its texts are worked out once
// a second, both from the same reading.
const ClockReading& readWallClock() {
  static ClockReading latest{"", -1, ""};
  const std::int64_t ticks = systemTicks();
  const std::int64_t second = (ticks - kEpochTicks) / kTicksPerSecond;
  if (second != latest.epochSeconds) {
    const FILETIME utc = fileTimeOf(ticks - ticks % kTicksPerSecond);
    SYSTEMTIME utcTime{};
    FileTimeToSystemTime(&utc, &utcTime);
    // The time zone's rules for that date, daylight saving included.
    SYSTEMTIME local{};
    SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &local);
    latest.text = clockFieldsText(local.wHour, local.wMinute, local.wSecond);
    latest.date = dateFieldsText(local.wMonth, local.wDay, local.wYear);
    latest.epochSeconds = second;
  }
  return latest;
}

std::int64_t realtimeMicros() {
  return (systemTicks() - kEpochTicks) / 10;
}

}  // namespace tav49
