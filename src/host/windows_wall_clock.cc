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

}  // namespace

// The clock is read three times a pass; the local time and its texts are worked out once
// a second, both from the same reading.
const ClockReading& readWallClock() {
  static ClockReading latest{"", -1, ""};
  const std::int64_t ticks = systemTicks();
  const std::int64_t second = (ticks - kEpochTicks) / kTicksPerSecond;
  if (second != latest.epochSeconds) {
    const std::uint64_t whole = static_cast<std::uint64_t>(ticks - ticks % kTicksPerSecond);
    const FILETIME utc{static_cast<DWORD>(whole), static_cast<DWORD>(whole >> 32)};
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
