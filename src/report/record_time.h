// Times of the run record: UTC, "2026-12-23T17:50:01.123456Z", held as microseconds since
// the epoch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tav49 {

using Micros = std::int64_t;
inline constexpr Micros kMicrosPerSecond = 1'000'000;

// Reads exactly the record's form; throws Failure(EINVAL) for anything else (other
// lengths, a missing "Z", a 13th month, a 31st of April, a 61st second).
Micros parseRecordTime(std::string_view text);
// The record's form: "2026-12-23T17:50:01.123456Z".
std::string recordTimeText(Micros time);
// Writes record times one after another in the record's form, digit by digit, the date's
// text made once a day and the time written last kept (a CSV writes two a row, mostly of
// one day, a row's start the end of the row before).
class RecordTimeWriter {
 public:
  static constexpr std::size_t kMaxBytes = 48;
  // Writes at `at`, which has kMaxBytes free; returns the end of it.
  char* put(char* at, Micros time);

 private:
  std::int64_t day_ = 0;  // since 1970-01-01: the day whose date is in date_
  char date_[32] = {};
  std::size_t dateBytes_ = 0;  // 0: none yet
  Micros last_ = 0;
  char lastText_[kMaxBytes] = {};
  std::size_t lastBytes_ = 0;  // 0: none yet
};
// To the second, for tables: "2026-12-23 17:50:01".
std::string secondsText(Micros time);
// The clock only: "17:50:01".
std::string clockOfDay(Micros time);

}  // namespace tav49
