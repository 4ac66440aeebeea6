// When a run starts: the value of --start-at, which the options read and the host waits
// for.
#pragma once

#include <cstdint>

namespace tav49 {

// --start-at: a local clock time (the next time the clock shows it) or a moment given as
// seconds since the epoch.
struct StartAt {
  bool epoch = false;
  std::int64_t epochSeconds = 0;         // when epoch
  int hour = 0, minute = 0, second = 0;  // when not

  bool operator==(const StartAt&) const = default;
};

}  // namespace tav49
