// The monotonic clock the run's options time with: clock_gettime(CLOCK_MONOTONIC), which
// the vDSO answers in user space. Inline, as it is read four times a pass under --log; the
// reading is not zeroed first, as clock_gettime fills it whole (a clock that every system
// has cannot fail).
#pragma once

#include <time.h>

#include <cstdint>

namespace tav49 {

inline std::int64_t monotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace tav49
