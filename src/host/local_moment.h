// The next moment the local clock shows a time of day, from the local clock's offset to
// UTC at each moment (which changes at the daylight-saving switches). A time shown twice
// (the hour repeated in autumn) is taken at its next showing; a time never shown (the hour
// skipped in spring) at the first moment after the skip.
#pragma once

#include <cstdint>
#include <functional>

namespace tav49 {

// Seconds east of UTC of the local clock at the moment utcSeconds.
using LocalOffset = std::function<std::int64_t(std::int64_t utcSeconds)>;

// The first moment at or after now (seconds since the epoch) for HH:MM:SS.
std::int64_t nextLocalMoment(std::int64_t now, int hour, int minute, int second,
                             const LocalOffset& offset);

}  // namespace tav49
