/*
 * Turns the text of one record line into a checked RecordLine, or throws Failure(EINVAL) with the
 * reason. A line goes first to readInOrder; when that gives up, the JSON tree is parsed into doc_
 * and the reader for the line's type takes its fields from there by name. Both ways fill the same
 * line_, whose reference is handed out, so the next read overwrites it. The readers store values
 * as they check them, so after a throw line_ may be half filled and must not be used.
 */
#include "report/record_line.h"

#include <errno.h>

#include "base/failure.h"
#include "record/histogram.h"

namespace tav49 {
namespace {

using Index = JsonDocument::Index;
namespace field = record_schema::field;

// Never returns, so the code after a failed check can rely on what was checked.
[[noreturn]] void refuse(const std::string& reason) {
  throw Failure(EINVAL, reason);
}

// Built by appending: GCC 12 at -O3 warns of a literal + std::string falsely.
std::string quoted(std::string_view name) {
  std::string text = "\"";
  text += name;
  text += '"';
  return text;
}

// For members that must be there: kNone stops here, so callers can ask for the kind of what comes
// back.
Index member(const JsonDocument& doc, Index object, std::string_view name) {
  const Index value = doc.member(object, name);
  if (value == JsonDocument::kNone) refuse("no " + quoted(name));
  return value;
}

std::string_view stringField(const JsonDocument& doc, Index object, std::string_view name) {
  const Index value = member(doc, object, name);
  if (doc.kind(value) != JsonKind::kString) refuse(quoted(name) + " not a string");
  return doc.text(value);
}

std::int64_t integerField(const JsonDocument& doc, Index object, std::string_view name) {
  const Index value = member(doc, object, name);
  if (doc.kind(value) != JsonKind::kInteger) refuse(quoted(name) + " not a whole number");
  return doc.integer(value);
}

// The sign is checked before the cast, which would turn -1 into 2^64 - 1.
std::uint64_t countField(const JsonDocument& doc, Index object, std::string_view name) {
  const std::int64_t value = integerField(doc, object, name);
  if (value < 0) refuse(quoted(name) + " negative");
  return static_cast<std::uint64_t>(value);
}

// A text that is no record time leaves as parseRecordTime's own Failure, without the field's name.
Micros timeField(const JsonDocument& doc, Index object, std::string_view name) {
  return parseRecordTime(stringField(doc, object, name));
}

Index objectField(const JsonDocument& doc, Index object, std::string_view name) {
  const Index value = member(doc, object, name);
  if (doc.kind(value) != JsonKind::kObject) refuse(quoted(name) + " not an object");
  return value;
}

}  // namespace

// kRunning and kLost have no entry in the table, so both come out as "running".
std::string_view endingWord(Ending ending) {
  for (const auto& entry : kRecordEndings) {
    if (entry.ending == ending) return entry.word;
  }
  return "running";
}

// The pointer is into the constant table, so it stays valid however long the caller keeps it.
const Ending* endingOfWord(std::string_view text) {
  for (const auto& entry : kRecordEndings) {
    if (entry.word == text) return &entry.ending;
  }
  return nullptr;
}

// A nullptr from readInOrder is no verdict on the line. It may have overwritten some fields of
// line_ by then, which does no harm: the tree's reader sets every field of its line type again.
RecordLine& RecordLineReader::read(std::string_view line) {
  if (RecordLine* inOrder = readInOrder(line)) return *inOrder;
  return readAnyOrder(line);
}

RecordLine& RecordLineReader::readAnyOrder(std::string_view line) {
  // readInOrder gives up at the same limit without a reason, so an overlong line gets its reason
  // here, before any parsing is spent on it.
  if (line.size() > kMaxLineBytes) refuse(kLineTooLong);
  doc_.parse(line);
  if (doc_.kind(0) != JsonKind::kObject) refuse("not a JSON object");
  const std::string_view type = stringField(doc_, 0, field::kType);
  if (type == record_schema::line::kStart) {
    readStart();
  } else if (type == record_schema::line::kInterval) {
    readInterval();
  } else if (type == record_schema::line::kEnd) {
    readEnd();
  } else {
    // At most 20 bytes of the type are quoted, which keeps the message short whatever the line
    // holds.
    refuse("unknown line type \"" + std::string(type.substr(0, 20)) + "\"");
  }
  return line_;
}

void RecordLineReader::readStart() {
  StartLine& start = line_.start;
  line_.type = LineType::kStart;
  start.workstation = stringField(doc_, 0, field::kWorkstation);
  start.host = stringField(doc_, 0, field::kHost);
  start.pid = integerField(doc_, 0, field::kPid);
  start.version = stringField(doc_, 0, field::kVersion);
  start.directory = stringField(doc_, 0, field::kDirectory);
  start.time = timeField(doc_, 0, field::kTime);
  // Interval lines are checked against this program's bucket bounds, so a run recorded with
  // another scheme is refused at its start line.
  const std::string_view scheme = stringField(doc_, 0, field::kHistogram);
  if (scheme != Histogram::kScheme) {
    refuse("histogram scheme \"" + std::string(scheme.substr(0, 40)) + "\" is not " +
           Histogram::kScheme);
  }
}

void RecordLineReader::readInterval() {
  IntervalLine& interval = line_.interval;
  line_.type = LineType::kInterval;
  interval.workstation = stringField(doc_, 0, field::kWorkstation);
  interval.start = timeField(doc_, 0, field::kStart);
  interval.end = timeField(doc_, 0, field::kEnd);
  // The end must be later than the start, and a full second is still allowed: 1,000,000
  // microseconds pass, 1,000,001 do not.
  if (interval.end <= interval.start || interval.end - interval.start > kMicrosPerSecond) {
    refuse("interval end not within a second after its start");
  }
  interval.passes = countField(doc_, 0, field::kPasses);
  if (interval.passes == 0) refuse("interval without passes");
  if (interval.passes > kMaxPassesPerInterval) refuse("more passes in a second than can be");
  // The one optional field, hence doc_.member and not the helper, which would refuse a line
  // without it.
  const Index step = doc_.member(0, field::kClockStepUs);
  interval.clockStepUs =
      step == JsonDocument::kNone ? 0 : integerField(doc_, 0, field::kClockStepUs);
  if (interval.clockStepUs > kMaxClockStepUs || interval.clockStepUs < -kMaxClockStepUs) {
    refuse("\"clock_step_us\" beyond a hundred years");
  }

  const Index pass = objectField(doc_, 0, field::kPassUs);
  PassTimes& times = interval.pass;
  times.min = countField(doc_, pass, field::kMin);
  times.p50 = countField(doc_, pass, field::kP50);
  times.p90 = countField(doc_, pass, field::kP90);
  times.p99 = countField(doc_, pass, field::kP99);
  times.max = countField(doc_, pass, field::kMax);
  // Equal neighbours are in order: an interval of a single pass may give the same time five times.
  if (!(times.min <= times.p50 && times.p50 <= times.p90 && times.p90 <= times.p99 &&
        times.p99 <= times.max)) {
    refuse("pass times not in order min <= p50 <= p90 <= p99 <= max");
  }

  const Index phases = objectField(doc_, 0, field::kPhaseMaxUs);
  interval.openMax = countField(doc_, phases, field::kOpen);
  interval.writeMax = countField(doc_, phases, field::kWrite);
  interval.closeMax = countField(doc_, phases, field::kClose);

  const Index histogram = member(doc_, 0, field::kHistogramUs);
  // With an empty list refused here, front() and back() below have a bucket to look at.
  if (doc_.kind(histogram) != JsonKind::kArray || doc_.childCount(histogram) == 0) {
    refuse("\"histogram_us\" not a list of buckets");
  }
  interval.buckets.clear();
  std::uint64_t total = 0;
  for (Index bucket = doc_.firstChild(histogram); bucket != JsonDocument::kNone;
       bucket = doc_.nextSibling(bucket)) {
    const Index bound = doc_.firstChild(bucket);
    // The order of these tests matters: the two children are looked at only once the bucket is
    // known to be an array of exactly two.
    if (doc_.kind(bucket) != JsonKind::kArray || doc_.childCount(bucket) != 2 ||
        doc_.kind(bound) != JsonKind::kInteger ||
        doc_.kind(doc_.nextSibling(bound)) != JsonKind::kInteger) {
      refuse("a histogram bucket not [lower bound, count]");
    }
    const std::int64_t lower = doc_.integer(bound);
    const std::int64_t count = doc_.integer(doc_.nextSibling(bound));
    // A bound must be its own bucket's lower bound. Only the highest eight bits may be set: 1000
    // is 250 << 2 and passes, while 1001 falls in the bucket of 1000 and is refused.
    if (lower < 0 || Histogram::bucketLowerBound(static_cast<std::uint64_t>(lower)) !=
                         static_cast<std::uint64_t>(lower)) {
      refuse("histogram bucket " + std::to_string(lower) + " is not a bucket's lower bound");
    }
    if (count <= 0) refuse("histogram bucket without a count");
    // Strictly ascending, so a bucket listed twice is refused too.
    if (!interval.buckets.empty() &&
        interval.buckets.back().first >= static_cast<std::uint64_t>(lower)) {
      refuse("histogram buckets not in ascending order");
    }
    interval.buckets.emplace_back(lower, count);
    // A wrapped total could happen to equal the passes and slip through the comparison after the
    // loop.
    if (__builtin_add_overflow(total, static_cast<std::uint64_t>(count), &total)) {
      refuse("histogram counts overflow");
    }
  }
  if (total != interval.passes) refuse("histogram counts do not add up to the passes");
  // The first and last buckets must be those that min and max fall in: with a min of 1001 the
  // first bound has to be 1000.
  if (interval.buckets.front().first != Histogram::bucketLowerBound(times.min) ||
      interval.buckets.back().first != Histogram::bucketLowerBound(times.max)) {
    refuse("histogram does not span min to max");
  }
}

void RecordLineReader::readEnd() {
  EndLine& end = line_.end;
  line_.type = LineType::kEnd;
  end.workstation = stringField(doc_, 0, field::kWorkstation);
  end.time = timeField(doc_, 0, field::kTime);
  const std::string_view word = stringField(doc_, 0, field::kEnding);
  const Ending* known = endingOfWord(word);
  if (!known) refuse("unknown ending \"" + std::string(word.substr(0, 20)) + "\"");
  end.ending = *known;
  // The status may be negative; the count of passes may not.
  end.status = integerField(doc_, 0, field::kStatus);
  end.passesCompleted = countField(doc_, 0, field::kPassesCompleted);
  // The member is required even for an ending without a cause, where it must be null.
  const Index cause = member(doc_, 0, field::kCause);
  if (record_schema::ending::hasCause(word)) {
    if (doc_.kind(cause) != JsonKind::kString) refuse("ending without its cause");
    end.cause = doc_.text(cause);
  } else {
    if (doc_.kind(cause) != JsonKind::kNull) refuse("a cause for an ending that has none");
    // line_ is reused, so the cause of an earlier end line would otherwise show up in this one.
    end.cause.clear();
  }
}

}  // namespace tav49
