// The realtime clock on Windows: the system time, its whole seconds since the epoch, and
// the local time of day and date worked out from it once a second.
#include <windows.h>

#include "host/wall_clock.h"
#include "screen/number_text.h"

namespace tav49 {
namespace {

// FILETIME counts 100 ns from 1601-01-01; the epoch is 11644473600 s later.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;

std::int64_t systemTicks() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) |
                                   now.dwLowDateTime);
}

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
    const std::uint64_t whole = static_cast<std::uint64_t>(ticks - ticks % kTicksPerSecond);
    const FILETIME utc{static_cast<DWORD>(whole), static_cast<DWORD>(whole >> 32)};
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
  return {clockFieldsText(local.wHour, local.wMinute, local.wSecond), reading.second,
          dateFieldsText(local.wMonth, local.wDay, local.wYear)};
}

std::int64_t realtimeMicros() {
  return (systemTicks() - kEpochTicks) / 10;
}

}  // namespace tav49
