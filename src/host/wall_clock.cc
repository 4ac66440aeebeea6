#include "host/wall_clock.h"

#include <time.h>

#include "screen/number_text.h"

namespace tav49 {
namespace {

// The clock is read three times a pass; the local time is worked out once a second.
tm localNow() {
  static time_t second = -1;
  static tm fields{};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec != second) {
    localtime_r(&now.tv_sec, &fields);
    second = now.tv_sec;
  }
  return fields;
}

}  // namespace

std::string clockText() {
  const tm now = localNow();
  std::string text = "00:00:00";
  putTwoDigits(text, 0, now.tm_hour);
  putTwoDigits(text, 3, now.tm_min);
  putTwoDigits(text, 6, now.tm_sec > 59 ? 59 : now.tm_sec);  // a leap second stays in the minute
  return text;
}

std::string dateText() {
  const tm now = localNow();
  std::string text = "00-00-0000";
  putTwoDigits(text, 0, now.tm_mon + 1);
  putTwoDigits(text, 3, now.tm_mday);
  const int year = now.tm_year + 1900;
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
