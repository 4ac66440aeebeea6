/*
 * Builds the run record's JSON lines, each one object ended by a line feed. startLine returns a
 * new string, while intervalLine refills the caller's. Both put keys in place with appendKey and
 * values with the helpers here, which write numbers, times and escaped strings without locale or
 * stream. putIsoTime and putDecimal work on plain character buffers and allocate nothing;
 * PendingStartLine relies on that when it sets the time of a kept line.
 */
#include "record/record_lines.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "base/digit_pairs.h"
#include "base/utf8.h"

namespace tav49 {
namespace {

namespace field = record_schema::field;

constexpr std::int64_t kSecondsPerDay = 86400;

// Fixed width with leading zeros, filled from the right: 7 in 2 places gives "07". Digits beyond
// count are lost, and value must not be negative.
void putDigits(char* out, std::int64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// The decimal digits of value written from out on; returns their end.
char* putDecimalAt(char* out, std::uint64_t value) {
  // putDecimal writes backwards from an end, so the length is counted first. For 300, below goes
  // 10, 100, 1000 and length reaches 3.
  int length = 1;
  std::uint64_t below = 10;  // the least value of length + 1 digits
  while (length < 20 && value >= below) {
    ++length;
    below *= 10;  // past 10^19 it wraps, but no value of 20 digits asks again
  }
  putDecimal(out + length, value);
  return out + length;
}

void appendNumber(std::string& out, std::uint64_t value) {
  // The largest 64-bit value has 20 digits.
  char digits[20];
  char* const end = digits + sizeof digits;
  const char* first = putDecimal(end, value);
  out.append(first, static_cast<std::size_t>(end - first));
}

// Does no escaping, so it is for fixed words that need none; other text goes through jsonString.
void appendQuoted(std::string& out, std::string_view word) {
  out += '"';
  out += word;
  out += '"';
}

void appendTimeString(std::string& out, UtcTime time) {
  char text[kIsoTimeLength];
  putIsoTime(text, time);
  out += '"';
  out.append(text, kIsoTimeLength);
  out += '"';
}

}  // namespace

// Writes 27 characters, as in 2024-02-29T00:00:00.000000Z, and no terminating null.
void putIsoTime(char* out, UtcTime time) {
  // Days since 1970-01-01 to the civil date (the proleptic Gregorian calendar).
  std::int64_t days = time.seconds / kSecondsPerDay;
  std::int64_t secondOfDay = time.seconds % kSecondsPerDay;
  // Division truncates toward zero, so times before 1970 need a borrow: second -1 becomes day -1,
  // second 86399, which is 1969-12-31T23:59:59.
  if (secondOfDay < 0) {
    secondOfDay += kSecondsPerDay;
    --days;
  }
  // Counts days from 0000-03-01. With years starting in March, the leap day comes last and does
  // not shift the other months. 2024-02-29 is day 19782, so z is 739250.
  const std::int64_t z = days + 719468;
  // An era is 400 years, or 146097 days. Subtracting 146096 first makes the division round down
  // for negative z. In the example, era is 5 and dayOfEra 8765.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  // Takes out the leap days passed so far before dividing by 365: (8765 - 6) / 365 gives year 23,
  // and dayOfYear is then 365.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Five months from March on have 153 days, which this fits without a table. Day 365 gives
  // monthIndex 11, day 29 and month 2.
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // March is 0
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  // January and February belong to the next calendar year: 23 + 5 * 400 + 1 = 2024.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

  putDigits(out, year, 4);
  out[4] = '-';
  putDigits(out + 5, month, 2);
  out[7] = '-';
  putDigits(out + 8, day, 2);
  out[10] = 'T';
  putDigits(out + 11, secondOfDay / 3600, 2);
  out[13] = ':';
  putDigits(out + 14, secondOfDay / 60 % 60, 2);
  out[16] = ':';
  putDigits(out + 17, secondOfDay % 60, 2);
  out[19] = '.';
  putDigits(out + 20, time.microseconds, 6);
  out[26] = 'Z';
}

// Writes backwards from end, two digits a step, and returns the first digit; 12345 is written as
// 45, 23, 1. The caller provides up to 20 bytes before end.
char* putDecimal(char* end, std::uint64_t value) {
  char* at = end;
  while (value >= 100) {
    const char* pair = kDigitPairs.data() + value % 100 * 2;
    value /= 100;
    *--at = pair[1];
    *--at = pair[0];
  }
  // A single digit is written alone to avoid a leading zero; this also gives "0" for zero.
  if (value >= 10) {
    *--at = kDigitPairs[value * 2 + 1];
    *--at = kDigitPairs[value * 2];
  } else {
    *--at = static_cast<char>('0' + value);
  }
  return at;
}

std::string jsonString(std::string_view utf8) {
  std::string out = "\"";
  while (!utf8.empty()) {
    const auto byte = static_cast<unsigned char>(utf8[0]);
    char32_t cp = 0;
    const std::size_t length = utf8CharacterAt(utf8, 0, cp);
    // A byte that begins no well-formed character is replaced and skipped alone, so decoding
    // resumes at the very next byte.
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      utf8.remove_prefix(1);
      continue;
    }
    // With quotes escaped, no value can contain a bare key such as the one PendingStartLine
    // searches for.
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte == 0x7F) {
      // Six characters and the terminating null.
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04X", byte);
      out += escape;
    } else {
      out.append(utf8.substr(0, length));
    }
    utf8.remove_prefix(length);
  }
  out += '"';
  return out;
}

std::string startLine(const StartFields& fields) {
  std::string out;
  appendKey(out, field::kType, true);
  appendQuoted(out, record_schema::line::kStart);
  appendKey(out, field::kWorkstation);
  out += jsonString(fields.workstation);
  appendKey(out, field::kHost);
  out += jsonString(fields.host);
  appendKey(out, field::kPid);
  appendNumber(out, static_cast<std::uint64_t>(fields.pid));
  appendKey(out, field::kVersion);
  out += jsonString(fields.version);
  appendKey(out, field::kDirectory);
  out += jsonString(fields.directory);
  // PendingStartLine finds the last field of this name and overwrites its value in place, so the
  // time must keep its fixed length and no later field may share the name.
  appendKey(out, field::kTime);
  appendTimeString(out, fields.time);
  appendKey(out, field::kHistogram);
  out += jsonString(Histogram::kScheme);
  out += "}\n";
  return out;
}

void intervalLine(std::string& out, std::string_view workstationJson, const Interval& interval,
                  std::int64_t clockStepUs) {
  const Histogram& passes = interval.passes;
  // Clearing keeps the capacity, so a string reused for each interval seldom has to grow.
  out.clear();
  appendKey(out, field::kType, true);
  appendQuoted(out, record_schema::line::kInterval);
  appendKey(out, field::kWorkstation);
  // Already quoted and escaped JSON, so it goes in unchanged.
  out.append(workstationJson);
  appendKey(out, field::kStart);
  appendTimeString(out, {interval.second, 0});
  appendKey(out, field::kEnd);
  appendTimeString(out, {interval.second + 1, 0});
  appendKey(out, field::kPasses);
  appendNumber(out, passes.count());
  // The percentiles must be in ascending order for the single scan.
  const std::array<std::uint64_t, 3> p = passes.percentiles(std::array{50.0, 90.0, 99.0});
  const std::pair<std::string_view, std::uint64_t> passFields[] = {
      {field::kMin, passes.min()}, {field::kP50, p[0]},         {field::kP90, p[1]},
      {field::kP99, p[2]},         {field::kMax, passes.max()},
  };
  appendKey(out, field::kPassUs);
  bool firstField = true;
  for (const auto& [name, value] : passFields) {
    appendKey(out, name, firstField);
    firstField = false;
    appendNumber(out, value);
  }
  out += '}';
  appendKey(out, field::kPhaseMaxUs);
  appendKey(out, field::kOpen, true);
  appendNumber(out, interval.maxOpensUs);
  appendKey(out, field::kWrite);
  appendNumber(out, interval.maxWritesUs);
  appendKey(out, field::kClose);
  appendNumber(out, interval.maxClosesUs);
  out += '}';
  appendKey(out, field::kHistogramUs);
  out += '[';
  // The pairs written in place, into room made for the most they can take (each bucket
  // counts at least one pass): a line has dozens, or hundreds.
  constexpr std::size_t kLongestPair = 1 + 1 + 20 + 1 + 20 + 1;  // ,[lower,count]
  const std::size_t before = out.size();
  // Pairs cannot outnumber the passes or the buckets spanned: 3 passes across 400 buckets need
  // room for 3 pairs, 132 bytes.
  const std::uint64_t most = std::min<std::uint64_t>(passes.count(), passes.bucketsSpanned());
  out.resize(before + most * kLongestPair);
  // Points into out, so out must not be resized or appended to until the pairs are written.
  char* at = out.data() + before;
  bool firstPair = true;
  passes.forEachBucket([&](std::uint64_t lowerBound, std::uint64_t count) {
    if (!firstPair) *at++ = ',';
    firstPair = false;
    *at++ = '[';
    at = putDecimalAt(at, lowerBound);
    *at++ = ',';
    at = putDecimalAt(at, count);
    *at++ = ']';
  });
  // Cuts off the room the pairs did not use.
  out.resize(static_cast<std::size_t>(at - out.data()));
  out += ']';
  // A step of 0 leaves the field out. The sign is written separately because appendNumber takes
  // unsigned values.
  if (clockStepUs != 0) {
    appendKey(out, field::kClockStepUs);
    if (clockStepUs < 0) out += '-';
    appendNumber(out, static_cast<std::uint64_t>(clockStepUs < 0 ? -clockStepUs : clockStepUs));
  }
  out += "}\n";
}

}  // namespace tav49
