// The lines of the run record (JSON Lines): a start line, interval lines and an end line,
// each one object ending in "\n". Times are UTC in ISO 8601 with microseconds and "Z";
// durations are whole microseconds. The end line is also made inside a signal handler,
// so its formatter allocates nothing when it writes into a FixedLine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/interval_tally.h"
#include "record/record_schema.h"

namespace tav49 {

struct UtcTime {
  std::int64_t seconds = 0;  // since the epoch
  std::int32_t microseconds = 0;
};

// "2026-12-23T17:50:01.123456Z": exactly kIsoTimeLength characters. Async-signal-safe.
inline constexpr std::size_t kIsoTimeLength = 27;
void putIsoTime(char* out, UtcTime time);

// The decimal digits of value at the end of out[0..20); returns where they begin.
// Async-signal-safe.
char* putDecimal(char* end, std::uint64_t value);

// A JSON string: quoted; '"' and '\' escaped, control bytes (00-1F, 7F) as \u00XX, bytes
// that are not UTF-8 as U+FFFD.
std::string jsonString(std::string_view utf8);

struct StartFields {
  std::string_view workstation;  // UTF-8
  std::string_view host;         // the node name
  std::int64_t pid = 0;
  std::string_view version;    // the program's; a reader takes records of its own version
  std::string_view directory;  // the absolute path of the test directory
  UtcTime time;
};
std::string startLine(const StartFields& fields);

// Replaces out with the interval line (out keeps its capacity). workstationJson is the
// name as jsonString gives it. clockStepUs, when not 0, is how far the wall clock was
// stepped since the line before (forward > 0), as the monotonic clock tells: the line
// then ends in "clock_step_us", and a reader takes the step out of the run's times.
void intervalLine(std::string& out, std::string_view workstationJson, const Interval& interval,
                  std::int64_t clockStepUs = 0);

// A line of fixed capacity, for the signal handler; what does not fit is dropped and
// marks it as overflowed.
class FixedLine {
 public:
  static constexpr std::size_t kCapacity = 512;
  void append(std::string_view text) {
    if (text.size() > kCapacity - size_) {
      overflowed_ = true;
      return;
    }
    for (char ch : text) data_[size_++] = ch;
  }
  std::string_view view() const { return {data_, size_}; }
  bool overflowed() const { return overflowed_; }

 private:
  char data_[kCapacity];
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

// Appends `"name":` to out, after a comma unless it is the first field of the line ("{").
template <typename Text>
void appendKey(Text& out, std::string_view name, bool first = false) {
  out.append(first ? "{\"" : ",\"");
  out.append(name);
  out.append("\":");
}

// Appends the end line to out (a std::string or a FixedLine). ending is one of
// record_schema::ending's words; causeJson is a JSON value: null, or a string as
// jsonString gives it.
template <typename Text>
void appendEndLine(Text& out, std::string_view workstationJson, UtcTime time,
                   std::string_view ending, int status, std::uint64_t passesCompleted,
                   std::string_view causeJson) {
  namespace field = record_schema::field;
  char isoTime[kIsoTimeLength];
  putIsoTime(isoTime, time);
  char digits[20];
  char* const end = digits + sizeof digits;
  appendKey(out, field::kType, true);
  out.append("\"");
  out.append(record_schema::line::kEnd);
  out.append("\"");
  appendKey(out, field::kWorkstation);
  out.append(workstationJson);
  appendKey(out, field::kTime);
  out.append("\"");
  out.append(std::string_view(isoTime, kIsoTimeLength));
  out.append("\"");
  appendKey(out, field::kEnding);
  out.append("\"");
  out.append(ending);
  out.append("\"");
  appendKey(out, field::kStatus);
  const char* first = putDecimal(end, static_cast<std::uint64_t>(status < 0 ? 0 : status));
  out.append(std::string_view(first, end - first));
  appendKey(out, field::kPassesCompleted);
  first = putDecimal(end, passesCompleted);
  out.append(std::string_view(first, end - first));
  appendKey(out, field::kCause);
  out.append(causeJson);
  out.append("}\n");
}

}  // namespace tav49
