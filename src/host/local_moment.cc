#include "host/local_moment.h"

#include <optional>

namespace tav49 {
namespace {

constexpr std::int64_t kDay = 86'400;

std::int64_t floorDiv(std::int64_t value, std::int64_t by) {
  return value / by - (value % by < 0 ? 1 : 0);
}

// The local clock at a moment, as seconds on a clock that never switches.
std::int64_t localClock(std::int64_t utc, const LocalOffset& offset) {
  return utc + offset(utc);
}

// The first moment at or after now at which the local clock shows wall (seconds on the
// never-switching clock), or the first after a skip that swallows it; none before now.
std::optional<std::int64_t> firstShowing(std::int64_t wall, std::int64_t now,
                                         const LocalOffset& offset) {
  // The offsets a day before and a day after cover any switch near the wall time.
  const std::int64_t before = offset(wall - kDay);
  const std::int64_t after = offset(wall + kDay);
  std::optional<std::int64_t> best;
  for (const std::int64_t candidate : {wall - before, wall - after}) {
    if (candidate >= now && localClock(candidate, offset) == wall && (!best || candidate < *best)) {
      best = candidate;
    }
  }
  if (best || before == after) return best;
  // Shown at neither offset: the clock skips it. The switch lies between the two
  // readings; the first moment whose clock is past the wall time is the end of the skip.
  std::int64_t low = std::min(wall - before, wall - after);
  std::int64_t high = std::max(wall - before, wall - after);
  if (localClock(high, offset) < wall) return std::nullopt;  // no skip here after all
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    if (localClock(middle, offset) >= wall) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  if (high < now) return std::nullopt;
  return high;
}

}  // namespace

std::int64_t nextLocalMoment(std::int64_t now, int hour, int minute, int second,
                             const LocalOffset& offset) {
  const std::int64_t today = floorDiv(localClock(now, offset), kDay) * kDay;
  const std::int64_t timeOfDay = hour * 3600 + minute * 60 + second;
  // Today's showing may be past; tomorrow's may be skipped; the day after always comes.
  for (int day = 0;; ++day) {
    if (const auto moment = firstShowing(today + day * kDay + timeOfDay, now, offset)) {
      return *moment;
    }
  }
}

}  // namespace tav49
