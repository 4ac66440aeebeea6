// One line of a run record, read and checked: a start, an interval or an end line. A line
// that is valid JSON but not a line of the record's form is refused with its reason.
// A line as tav49 writes it (its fields in the schema's order, no blanks, no escapes) is
// read straight from its bytes; any other line is read through a general JSON tree, which
// takes the fields in any order, reads past members it does not know, and gives the
// reason of a refusal. Both take the same lines with the same values, so whatever a line
// is, its answer is the tree's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "record/record_schema.h"
#include "report/json_reader.h"
#include "report/record_time.h"

namespace tav49 {

// The longest line read; a histogram of every possible bucket stays far below it.
inline constexpr std::size_t kMaxLineBytes = 1 << 20;
inline constexpr const char* kLineTooLong = "line longer than 1 MiB";

// A pass is 210 file operations: no file server does two billion a second. The bound keeps
// every sum of passes the report makes far from overflowing.
inline constexpr std::uint64_t kMaxPassesPerInterval = 10'000'000;

// A step of the wall clock further than this is no step of a clock.
inline constexpr std::int64_t kMaxClockStepUs = 100LL * 366 * 86400 * 1'000'000;

enum class LineType { kStart, kInterval, kEnd };

// How a run ended, as its end line says; kRunning when it has no end line (yet), kLost
// when it has none and the fleet's records went on without it (the report decides).
enum class Ending { kQuit, kPasses, kDuration, kTrap, kSignal, kTerminal, kRunning, kLost };

// What tells one run from another: many runs may append to one file at the same time,
// and one workstation name may be run again, on the same machine or another.
struct RunKey {
  std::string workstation;
  std::string host;
  std::int64_t pid = 0;
  auto operator<=>(const RunKey&) const = default;
};

struct StartLine {
  std::string workstation;
  std::string host;
  std::int64_t pid = 0;
  std::string version;
  std::string directory;
  Micros time = 0;

  RunKey key() const { return {workstation, host, pid}; }
  bool operator==(const StartLine&) const = default;
};

// Pass durations in microseconds.
struct PassTimes {
  std::uint64_t min = 0, p50 = 0, p90 = 0, p99 = 0, max = 0;
  bool operator==(const PassTimes&) const = default;
};

struct IntervalLine {
  std::string workstation;
  Micros start = 0;
  Micros end = 0;
  std::uint64_t passes = 0;
  PassTimes pass;
  std::uint64_t openMax = 0, writeMax = 0, closeMax = 0;
  // How far the wall clock was stepped since the run's line before (forward > 0), as the
  // writer saw it on its monotonic clock; 0 when it was not, or the record does not say.
  std::int64_t clockStepUs = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> buckets;  // (lower bound, count)
  bool operator==(const IntervalLine&) const = default;
};

struct EndLine {
  std::string workstation;
  Micros time = 0;
  Ending ending = Ending::kQuit;
  std::int64_t status = 0;
  std::uint64_t passesCompleted = 0;
  std::string cause;  // empty for quit, passes and duration
  bool operator==(const EndLine&) const = default;
};

struct RecordLine {
  LineType type = LineType::kStart;
  // Only the member of `type` holds this line; the others keep their storage for reuse.
  StartLine start;
  IntervalLine interval;
  EndLine end;
};

// Reads lines one at a time, reusing its storage: no allocation once it has seen lines of
// the largest size.
class RecordLineReader {
 public:
  // `line` without its "\n". Throws Failure(EINVAL, reason) for a line that is not one of
  // the record's. The line is the caller's to change until the next read.
  RecordLine& read(std::string_view line);
  // The same through the JSON tree alone, whatever the line's form (the fuzzer holds the
  // two ways to the same answer).
  RecordLine& readAnyOrder(std::string_view line);
  // The line in the writer's form alone, without the tree; nullptr when it is not in that
  // form or is one the tree would refuse (record_line_in_order.cc).
  RecordLine* readInOrder(std::string_view line);

 private:
  void readStart();
  void readInterval();
  void readEnd();

  JsonDocument doc_;
  RecordLine line_;
  // The minute of the latest time read in order, "2026-12-23T17:50" as two words, and its
  // first microsecond: a record's times share their minute for 60 lines.
  std::uint64_t minuteHead_ = 0;
  std::uint64_t minuteTail_ = 0;
  Micros minuteStart_ = 0;
  bool minuteKnown_ = false;
};

// The endings a record's end line can give, by their words.
inline constexpr struct {
  std::string_view word;
  Ending ending;
} kRecordEndings[] = {
    {record_schema::ending::kQuit, Ending::kQuit},
    {record_schema::ending::kPasses, Ending::kPasses},
    {record_schema::ending::kDuration, Ending::kDuration},
    {record_schema::ending::kTrap, Ending::kTrap},
    {record_schema::ending::kSignal, Ending::kSignal},
    {record_schema::ending::kTerminal, Ending::kTerminal},
};

// The word of an ending as the record writes it ("quit", ..., "terminal").
std::string_view endingWord(Ending ending);
// The ending of a word of the record; nullptr for any other text.
const Ending* endingOfWord(std::string_view word);

}  // namespace tav49
