#include "report/record_line.h"

#include <errno.h>

#include "base/failure.h"
#include "record/histogram.h"

namespace tav49 {
namespace {

using Index = JsonDocument::Index;

[[noreturn]] void refuse(const std::string& reason) {
  throw Failure(EINVAL, reason);
}

Index field(const JsonDocument& doc, Index object, const char* name) {
  const Index value = doc.member(object, name);
  if (value == JsonDocument::kNone) refuse(std::string("no \"") + name + "\"");
  return value;
}

std::string_view stringField(const JsonDocument& doc, Index object, const char* name) {
  const Index value = field(doc, object, name);
  if (doc.kind(value) != JsonKind::kString) refuse(std::string("\"") + name + "\" not a string");
  return doc.text(value);
}

std::int64_t integerField(const JsonDocument& doc, Index object, const char* name) {
  const Index value = field(doc, object, name);
  if (doc.kind(value) != JsonKind::kInteger) {
    refuse(std::string("\"") + name + "\" not a whole number");
  }
  return doc.integer(value);
}

std::uint64_t countField(const JsonDocument& doc, Index object, const char* name) {
  const std::int64_t value = integerField(doc, object, name);
  if (value < 0) refuse(std::string("\"") + name + "\" negative");
  return static_cast<std::uint64_t>(value);
}

Micros timeField(const JsonDocument& doc, Index object, const char* name) {
  return parseRecordTime(stringField(doc, object, name));
}

Index objectField(const JsonDocument& doc, Index object, const char* name) {
  const Index value = field(doc, object, name);
  if (doc.kind(value) != JsonKind::kObject) refuse(std::string("\"") + name + "\" not an object");
  return value;
}

constexpr struct {
  std::string_view word;
  Ending ending;
} kEndings[] = {
    {"quit", Ending::kQuit}, {"passes", Ending::kPasses}, {"duration", Ending::kDuration},
    {"trap", Ending::kTrap}, {"signal", Ending::kSignal}, {"terminal", Ending::kTerminal},
};

bool hasCause(Ending ending) {
  return ending == Ending::kTrap || ending == Ending::kSignal || ending == Ending::kTerminal;
}

}  // namespace

std::string_view endingWord(Ending ending) {
  for (const auto& entry : kEndings) {
    if (entry.ending == ending) return entry.word;
  }
  return "running";
}

RecordLine& RecordLineReader::read(std::string_view line) {
  if (line.size() > kMaxLineBytes) refuse(kLineTooLong);
  doc_.parse(line);
  if (doc_.kind(0) != JsonKind::kObject) refuse("not a JSON object");
  const std::string_view type = stringField(doc_, 0, "type");
  if (type == "start") {
    readStart();
  } else if (type == "interval") {
    readInterval();
  } else if (type == "end") {
    readEnd();
  } else {
    refuse("unknown line type \"" + std::string(type.substr(0, 20)) + "\"");
  }
  return line_;
}

void RecordLineReader::readStart() {
  StartLine& start = line_.start;
  line_.type = LineType::kStart;
  start.workstation = stringField(doc_, 0, "workstation");
  start.host = stringField(doc_, 0, "host");
  start.pid = integerField(doc_, 0, "pid");
  start.version = stringField(doc_, 0, "version");
  start.directory = stringField(doc_, 0, "directory");
  start.time = timeField(doc_, 0, "time");
  const std::string_view scheme = stringField(doc_, 0, "histogram");
  if (scheme != Histogram::kScheme) {
    refuse("histogram scheme \"" + std::string(scheme.substr(0, 40)) + "\" is not " +
           Histogram::kScheme);
  }
}

void RecordLineReader::readInterval() {
  IntervalLine& interval = line_.interval;
  line_.type = LineType::kInterval;
  interval.workstation = stringField(doc_, 0, "workstation");
  interval.start = timeField(doc_, 0, "start");
  interval.end = timeField(doc_, 0, "end");
  if (interval.end <= interval.start || interval.end - interval.start > kMicrosPerSecond) {
    refuse("interval end not within a second after its start");
  }
  interval.passes = countField(doc_, 0, "passes");
  if (interval.passes == 0) refuse("interval without passes");
  if (interval.passes > kMaxPassesPerInterval) refuse("more passes in a second than can be");
  const Index step = doc_.member(0, "clock_step_us");
  interval.clockStepUs = step == JsonDocument::kNone ? 0 : integerField(doc_, 0, "clock_step_us");
  if (interval.clockStepUs > kMaxClockStepUs || interval.clockStepUs < -kMaxClockStepUs) {
    refuse("\"clock_step_us\" beyond a hundred years");
  }

  const Index pass = objectField(doc_, 0, "pass_us");
  PassTimes& times = interval.pass;
  times.min = countField(doc_, pass, "min");
  times.p50 = countField(doc_, pass, "p50");
  times.p90 = countField(doc_, pass, "p90");
  times.p99 = countField(doc_, pass, "p99");
  times.max = countField(doc_, pass, "max");
  if (!(times.min <= times.p50 && times.p50 <= times.p90 && times.p90 <= times.p99 &&
        times.p99 <= times.max)) {
    refuse("pass times not in order min <= p50 <= p90 <= p99 <= max");
  }

  const Index phases = objectField(doc_, 0, "phase_max_us");
  interval.openMax = countField(doc_, phases, "open");
  interval.writeMax = countField(doc_, phases, "write");
  interval.closeMax = countField(doc_, phases, "close");

  const Index histogram = field(doc_, 0, "histogram_us");
  if (doc_.kind(histogram) != JsonKind::kArray || doc_.childCount(histogram) == 0) {
    refuse("\"histogram_us\" not a list of buckets");
  }
  interval.buckets.clear();
  std::uint64_t total = 0;
  for (Index bucket = doc_.firstChild(histogram); bucket != JsonDocument::kNone;
       bucket = doc_.nextSibling(bucket)) {
    const Index bound = doc_.firstChild(bucket);
    if (doc_.kind(bucket) != JsonKind::kArray || doc_.childCount(bucket) != 2 ||
        doc_.kind(bound) != JsonKind::kInteger ||
        doc_.kind(doc_.nextSibling(bound)) != JsonKind::kInteger) {
      refuse("a histogram bucket not [lower bound, count]");
    }
    const std::int64_t lower = doc_.integer(bound);
    const std::int64_t count = doc_.integer(doc_.nextSibling(bound));
    if (lower < 0 || Histogram::bucketLowerBound(static_cast<std::uint64_t>(lower)) !=
                         static_cast<std::uint64_t>(lower)) {
      refuse("histogram bucket " + std::to_string(lower) + " is not a bucket's lower bound");
    }
    if (count <= 0) refuse("histogram bucket without a count");
    if (!interval.buckets.empty() &&
        interval.buckets.back().first >= static_cast<std::uint64_t>(lower)) {
      refuse("histogram buckets not in ascending order");
    }
    interval.buckets.emplace_back(lower, count);
    if (__builtin_add_overflow(total, static_cast<std::uint64_t>(count), &total)) {
      refuse("histogram counts overflow");
    }
  }
  if (total != interval.passes) refuse("histogram counts do not add up to the passes");
  if (interval.buckets.front().first != Histogram::bucketLowerBound(times.min) ||
      interval.buckets.back().first != Histogram::bucketLowerBound(times.max)) {
    refuse("histogram does not span min to max");
  }
}

void RecordLineReader::readEnd() {
  EndLine& end = line_.end;
  line_.type = LineType::kEnd;
  end.workstation = stringField(doc_, 0, "workstation");
  end.time = timeField(doc_, 0, "time");
  const std::string_view word = stringField(doc_, 0, "ending");
  bool known = false;
  for (const auto& entry : kEndings) {
    if (entry.word == word) {
      end.ending = entry.ending;
      known = true;
    }
  }
  if (!known) refuse("unknown ending \"" + std::string(word.substr(0, 20)) + "\"");
  end.status = integerField(doc_, 0, "status");
  end.passesCompleted = countField(doc_, 0, "passes_completed");
  const Index cause = field(doc_, 0, "cause");
  if (hasCause(end.ending)) {
    if (doc_.kind(cause) != JsonKind::kString) refuse("ending without its cause");
    end.cause = doc_.text(cause);
  } else {
    if (doc_.kind(cause) != JsonKind::kNull) refuse("a cause for an ending that has none");
    end.cause.clear();
  }
}

}  // namespace tav49
