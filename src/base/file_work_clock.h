// The monotonic clock at the steps of a pass's file work, as the options need it: the host
// reads it inside its file-work calls, at the steps asked for, so that a pass under --log
// makes no call of its own to read it.
#pragma once

#include <array>
#include <cstdint>

namespace tav49 {

enum class FileWorkStep {
  kBegins,      // just before the first open
  kOpensDone,   // after the last open
  kWritesDone,  // after the last write
  kClosesDone,  // just after the last close
};

// The clock at each step, in nanoseconds, under the step's number.
using FileWorkTimes = std::array<std::int64_t, 4>;

// A set of steps, one bit per step.
inline constexpr unsigned stepBit(FileWorkStep step) {
  return 1u << static_cast<int>(step);
}
inline constexpr unsigned kEveryStep = 0xF;

// The steps whose clock is read, and the readings of the latest pass.
struct FileWorkClock {
  unsigned steps = 0;
  FileWorkTimes times{};

  // Whether the step is read; then the reading goes under it.
  bool reads(FileWorkStep step) const { return (steps & stepBit(step)) != 0; }
  void note(FileWorkStep step, std::int64_t ns) { times[static_cast<std::size_t>(step)] = ns; }
};

// A host's reading at a step of its file work: now() (the monotonic clock in nanoseconds)
// when the clock is there and reads the step.
template <typename Now>
inline void readFileWorkClock(FileWorkClock* clock, FileWorkStep step, const Now& now) {
  if (clock != nullptr && clock->reads(step)) clock->note(step, now());
}

}  // namespace tav49
