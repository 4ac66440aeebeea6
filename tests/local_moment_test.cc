// The next moment the local clock shows HH:MM:SS, around Berlin's daylight-saving
// switches of 2027 (CET +1 h; CEST +2 h from 28 March 01:00 UTC to 31 October 01:00 UTC).
#include "host/local_moment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tav49 {
namespace {

// Seconds since 1970-01-01 UTC. sys_days counts whole days, hence the factor 86'400; no time zone
// enters the sum.
std::int64_t utc(int year, int month, int day, int hour, int minute, int second = 0) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year{year} / month / day};
  return date.time_since_epoch().count() * 86'400 + hour * 3600 + minute * 60 + second;
}

// Seconds to add to UTC for the local clock. The summer range includes its start and excludes its
// end: 28 March 01:00 UTC gives 7200, 31 October 01:00 UTC gives 3600. Valid for 2027 only.
std::int64_t berlin(std::int64_t moment) {
  const bool summer = moment >= utc(2027, 3, 28, 1, 0) && moment < utc(2027, 10, 31, 1, 0);
  return summer ? 7200 : 3600;
}

// The moments now and expected are UTC seconds, while hour, minute and second are what the Berlin
// clock shows.
struct Case {
  const char* what;
  std::int64_t now;
  int hour, minute, second;
  std::int64_t expected;
};

TEST(LocalMoment, TheNextShowingAcrossTheSwitches) {
  // In autumn 02:30 shows twice, at 00:30 UTC under +2 h and at 01:30 UTC under +1 h, so the
  // answer depends on which is still ahead. In the last case 23:00 UTC is already 01:00 on 2 June
  // locally, so the next 00:30 falls on 3 June, 22:30 UTC on 2 June.
  const std::vector<Case> cases = {
      {"spring, in the skipped hour: the end of the skip", utc(2027, 3, 28, 0, 10), 2, 30, 0,
       utc(2027, 3, 28, 1, 0)},
      {"spring, after the skip: tomorrow", utc(2027, 3, 28, 1, 10), 2, 30, 0,
       utc(2027, 3, 29, 0, 30)},
      {"spring, before the skip", utc(2027, 3, 28, 0, 10), 1, 30, 0, utc(2027, 3, 28, 0, 30)},
      {"spring, after the skip the same day", utc(2027, 3, 28, 0, 10), 3, 30, 0,
       utc(2027, 3, 28, 1, 30)},
      {"autumn, before the first showing of the repeated hour", utc(2027, 10, 31, 0, 10), 2, 30, 0,
       utc(2027, 10, 31, 0, 30)},
      {"autumn, between the two showings", utc(2027, 10, 31, 0, 40), 2, 30, 0,
       utc(2027, 10, 31, 1, 30)},
      {"autumn, after both showings: tomorrow", utc(2027, 10, 31, 1, 40), 2, 30, 0,
       utc(2027, 11, 1, 1, 30)},
      {"autumn, after the repeated hour", utc(2027, 10, 31, 0, 10), 3, 30, 0,
       utc(2027, 10, 31, 2, 30)},
      {"the very moment", utc(2027, 6, 1, 10, 0), 12, 0, 0, utc(2027, 6, 1, 10, 0)},
      {"a second ago: tomorrow", utc(2027, 6, 1, 10, 0), 11, 59, 59, utc(2027, 6, 2, 9, 59, 59)},
      {"past the local midnight", utc(2027, 6, 1, 21, 59), 0, 0, 30, utc(2027, 6, 1, 22, 0, 30)},
      {"the local day is ahead of UTC's", utc(2027, 6, 1, 23, 0), 0, 30, 0,
       utc(2027, 6, 1, 22, 30) + 86'400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(nextLocalMoment(c.now, c.hour, c.minute, c.second, berlin), c.expected)
        << "off by " << nextLocalMoment(c.now, c.hour, c.minute, c.second, berlin) - c.expected
        << " s";
  }
}

}  // namespace
}  // namespace tav49
