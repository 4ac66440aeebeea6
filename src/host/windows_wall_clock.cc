// The realtime clock on Windows: the system time, its whole seconds since the epoch, and
// the local time of day and date worked out from it once a second.
#include <windows.h>

#include "host/wall_clock.h"
#include "host/windows_file_time.h"
#include "screen/number_text.h"

namespace tav49 {
namespace {

struct Now {
  std::int64_t second = -1;  // whole seconds since the epoch
  SYSTEMTIME local{};
};

// The clock is read three times a pass; the local time is worked out once a second.
const Now& now() {
  static Now latest;
  const std::int64_t ticks = systemTicks();
  const std::int64_t second = (ticks - kEpochTicks) / kTicksPerSecond;
  if (second != latest.second) {
    const FILETIME utc = fileTimeOf(ticks - ticks % kTicksPerSecond);
    SYSTEMTIME utcTime{};
    FileTimeToSystemTime(&utc, &utcTime);
    // The time zone's rules for that date, daylight saving included.
    SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &latest.local);
    latest.second = second;
  }
  return latest;
}

}  // namespace

ClockReading readWallClock() {
  const Now& reading = now();
  const SYSTEMTIME& local = reading.local;
  return {clockFieldsText(local.wHour, local.wMinute, local.wSecond), reading.second};
}

const std::string& readWallClockText() {
  static std::string text;
  text = readWallClock().text;
  return text;
}

const std::string& readWallDate() {
  static std::string text;
  const SYSTEMTIME& local = now().local;
  text = dateFieldsText(local.wMonth, local.wDay, local.wYear);
  return text;
}

std::int64_t realtimeMicros() {
  return (systemTicks() - kEpochTicks) / 10;
}

}  // namespace tav49
