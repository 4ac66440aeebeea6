// Windows' FILETIME, in which the system time comes: 100 ns ticks since 1601-01-01 UTC.
#pragma once

#include <windows.h>

#include <cstdint>

#include "record/record_lines.h"

namespace tav49 {

inline constexpr std::int64_t kTicksPerSecond = 10'000'000;
// The Unix epoch, 11644473600 s after 1601-01-01.
inline constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;

inline std::int64_t ticksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

inline FILETIME fileTimeOf(std::int64_t ticks) {
  const auto bits = static_cast<std::uint64_t>(ticks);
  return {static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)};
}

// The system time now, to the tick the system keeps.
inline std::int64_t systemTicks() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  return ticksOf(now);
}

// The system time now as the record's times take it: from the epoch, to the microsecond.
inline UtcTime systemUtcTime() {
  const std::int64_t ticks = systemTicks() - kEpochTicks;
  return {ticks / kTicksPerSecond, static_cast<std::int32_t>(ticks % kTicksPerSecond / 10)};
}

}  // namespace tav49
