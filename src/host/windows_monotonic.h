// The monotonic clock the run's options time with on Windows: QueryPerformanceCounter
// (answered without entering the kernel), in nanoseconds.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tav49 {

// The counter's frequency, fixed at boot: read once by each user of the clock.
inline std::int64_t performanceTicksPerSecond() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

inline std::int64_t monotonicNanoseconds(std::int64_t ticksPerSecond) {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const std::int64_t seconds = now.QuadPart / ticksPerSecond;
  const std::int64_t rest = now.QuadPart % ticksPerSecond;
  return seconds * 1'000'000'000 + rest * 1'000'000'000 / ticksPerSecond;
}

}  // namespace tav49
