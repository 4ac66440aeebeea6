#include <time.h>

#include "host/wall_clock.h"
#include "screen/number_text.h"

namespace tav49 {
namespace {

struct Now {
  time_t second = -1;  // CLOCK_REALTIME truncated to the whole second
  tm local{};
};

// The clock is read three times a pass; the local time is worked out once a second.
const Now& now() {
  static Now latest;
  timespec reading{};
  clock_gettime(CLOCK_REALTIME, &reading);
  if (reading.tv_sec != latest.second) {
    localtime_r(&reading.tv_sec, &latest.local);
    latest.second = reading.tv_sec;
  }
  return latest;
}

}  // namespace

ClockReading readWallClock() {
  const Now& reading = now();
  const tm& local = reading.local;
  ClockReading clock{"00:00:00", reading.second};
  putTwoDigits(clock.text, 0, local.tm_hour);
  putTwoDigits(clock.text, 3, local.tm_min);
  putTwoDigits(clock.text, 6,
               local.tm_sec > 59 ? 59 : local.tm_sec);  // a leap second stays in the minute
  return clock;
}

std::string readWallDate() {
  const tm& local = now().local;
  std::string text = "00-00-0000";
  putTwoDigits(text, 0, local.tm_mon + 1);
  putTwoDigits(text, 3, local.tm_mday);
  const int year = local.tm_year + 1900;
  putTwoDigits(text, 6, year / 100);
  putTwoDigits(text, 8, year % 100);
  return text;
}

std::int64_t realtimeMicros() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

}  // namespace tav49
