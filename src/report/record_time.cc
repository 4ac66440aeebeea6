/*
 * Converts between microseconds since 1970 and UTC text, with its own calendar arithmetic instead
 * of the C library's time functions. Parsing checks the form, then the ranges, and goes through
 * daysFromCivil. Writing splits a time into day and time of day with dayAndTime, then gets the
 * date from civilFromDays. RecordTimeWriter keeps its latest date and text between calls, so one
 * writer reused for neighbouring times saves most of that work.
 */
#include "report/record_time.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>

#include "base/digit_pairs.h"
#include "base/failure.h"

namespace tav49 {
namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before.
  year -= month <= 2;
  // Rounds down for negative years as well: year -1 gives era -1, where plain division would give
  // 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era is 400 years or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 the era is 4 and dayOfEra 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

struct Civil {
  std::int64_t year;
  int month;
  int day;
};

Civil civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing by 365. The last day of an era, 146096, becomes 145999
  // and so year 399; without the last term it would be 146000 and year 400.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months from March as 0: day 306 of such a year gives mp 10, which is January, and day 1.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yearOfEra + era * 400 + (month <= 2), month, day};
}

bool leapYear(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table.
int daysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

[[noreturn]] void badTime(std::string_view text) {
  throw Failure(EINVAL, "not a record time: \"" + std::string(text.substr(0, 40)) + "\"");
}

int digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') badTime(text);
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// A time as whole days since 1970-01-01 and what is left of its day.
struct DayAndTime {
  std::int64_t days;
  int hour, minute, second, micros;
};

DayAndTime dayAndTime(Micros time) {
  std::int64_t seconds = time / kMicrosPerSecond;
  Micros micros = time % kMicrosPerSecond;
  // Division truncates toward zero, so times before 1970 need a borrow, here and for the day
  // below. -1 becomes second -1 with 999999 micros, then day -1 at 23:59:59.
  if (micros < 0) {
    micros += kMicrosPerSecond;
    --seconds;
  }
  std::int64_t days = seconds / 86400;
  std::int64_t ofDay = seconds % 86400;
  if (ofDay < 0) {
    ofDay += 86400;
    --days;
  }
  return {days, static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60),
          static_cast<int>(ofDay % 60), static_cast<int>(micros)};
}

struct Split {
  Civil date;
  int hour, minute, second, micros;
};

Split split(Micros time) {
  const DayAndTime t = dayAndTime(time);
  return {civilFromDays(t.days), t.hour, t.minute, t.second, t.micros};
}

// `value` in `width` digits, then `after`.
char* put(char* at, unsigned value, int width, char after) {
  // Fills from the right, so short values get leading zeros and digits beyond the width are lost.
  for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
  at += width;
  *at++ = after;
  return at;
}

}  // namespace

Micros parseRecordTime(std::string_view text) {
  // 2026-12-23T17:50:01.123456Z
  if (text.size() != 27 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || text[26] != 'Z') {
    badTime(text);
  }
  const int year = digits(text, 0, 4);
  const int month = digits(text, 5, 2);
  const int day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2);
  const int minute = digits(text, 14, 2);
  const int second = digits(text, 17, 2);
  const int micros = digits(text, 20, 6);
  // The month is checked before daysInMonth uses it. Second 60 is refused, so a leap second cannot
  // be read.
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 59) {
    badTime(text);
  }
  const std::int64_t days = daysFromCivil(year, month, day);
  return ((days * 24 + hour) * 60 + minute) * 60 * kMicrosPerSecond + second * kMicrosPerSecond +
         micros;
}

std::string recordTimeText(Micros time) {
  char text[RecordTimeWriter::kMaxBytes];
  return std::string(text, RecordTimeWriter().put(text, time));
}

char* RecordTimeWriter::put(char* at, Micros time) {
  // last_ starts as 0, itself a valid time, so lastBytes_ tells whether a text is there;
  // dateBytes_ does the same for day_.
  if (lastBytes_ != 0 && time == last_) return std::copy(lastText_, lastText_ + lastBytes_, at);
  const DayAndTime t = dayAndTime(time);
  if (dateBytes_ == 0 || t.days != day_) {
    const Civil date = civilFromDays(t.days);
    char* end = date_;
    if (date.year >= 0 && date.year <= 9999) {
      // Qualified because the member put hides the free function of that name.
      end = tav49::put(end, static_cast<unsigned>(date.year), 4, '-');
    } else {  // a broken clock's year keeps every digit
      end += std::snprintf(end, 24, "%04lld-", static_cast<long long>(date.year));
    }
    end = tav49::put(end, static_cast<unsigned>(date.month), 2, '-');
    end = tav49::put(end, static_cast<unsigned>(date.day), 2, 'T');
    day_ = t.days;
    dateBytes_ = static_cast<std::size_t>(end - date_);
  }
  char* end = std::copy(date_, date_ + dateBytes_, lastText_);
  end = putTwoDigits(end, static_cast<unsigned>(t.hour));
  *end++ = ':';
  end = putTwoDigits(end, static_cast<unsigned>(t.minute));
  *end++ = ':';
  end = putTwoDigits(end, static_cast<unsigned>(t.second));
  *end++ = '.';
  const auto micros = static_cast<unsigned>(t.micros);
  // Three pairs make the six digits: 123456 gives 12, 34 and 56.
  end = putTwoDigits(end, micros / 10'000);
  end = putTwoDigits(end, micros / 100 % 100);
  end = putTwoDigits(end, micros % 100);
  *end++ = 'Z';
  last_ = time;
  lastBytes_ = static_cast<std::size_t>(end - lastText_);
  return std::copy(lastText_, end, at);
}

// The fraction is dropped, not rounded: 17:50:01.999999 shows as 17:50:01.
std::string secondsText(Micros time) {
  const Split s = split(time);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d",
                static_cast<long long>(s.date.year), s.date.month, s.date.day, s.hour, s.minute,
                s.second);
  return text;
}

std::string clockOfDay(Micros time) {
  const Split s = split(time);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", s.hour, s.minute, s.second);
  return text;
}

}  // namespace tav49
