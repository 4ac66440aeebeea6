/*
 * Cuts arriving bytes into lines, has them parsed and passes the results to the sink as runs. feed
 * gives complete lines to line, which sends them to firstLine until a start line is accepted and
 * to nextLine after that; both use startsRun for a start line. state_ leaves kFirstLine for
 * kReading or kSkipped, and nothing leaves kSkipped. A Failure from the reader becomes a warning
 * here. finish belongs after the last feed, as it reports what feed counted.
 */
#include "report/record_stream.h"

#include <cstring>

#include "base/failure.h"

namespace tav49 {
namespace {

// Bad lines named per file; after these, the count is told when the file ends.
constexpr std::uint64_t kMaxWarnings = 10;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How an interval line begins: its first field, "type", is "interval".
constexpr std::string_view kIntervalBegins = "{\"type\":\"interval\",";

}  // namespace

RecordStream::RecordStream(std::string name, std::string version, RecordSink& sink, Warn warn)
    : name_(std::move(name)), version_(std::move(version)), sink_(sink), warn_(std::move(warn)) {}

void RecordStream::feed(std::string_view bytes) {
  bytesSeen_ += bytes.size();
  while (!bytes.empty() && state_ != State::kSkipped) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    if (found == nullptr) {
      if (!overlong_) partial_.append(bytes);
      // Beyond the limit the text is released and only the flag is kept, so a file without "\n"
      // cannot fill memory.
      if (partial_.size() > kMaxLineBytes) {
        overlong_ = true;
        partial_.clear();
        partial_.shrink_to_fit();
      }
      return;
    }
    const std::size_t length =
        static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    // Counted before the line is handled, so that warnings number lines from 1 and overlong lines
    // count too.
    ++lineNumber_;
    if (overlong_) {
      overlong_ = false;
      tooLong();
    } else if (partial_.empty()) {
      line(bytes.substr(0, length));  // straight from the buffer, no copy
    } else if (partial_.size() + length > kMaxLineBytes) {
      partial_.clear();
      tooLong();
    } else {
      partial_.append(bytes.substr(0, length));
      line(partial_);
      partial_.clear();
    }
    bytes.remove_prefix(length + 1);
  }
}

void RecordStream::tooLong() {
  // A first line that cannot be read costs the whole file; a later one costs only itself.
  if (state_ == State::kFirstLine) {
    skip(std::string("not a run record (") + kLineTooLong + "); skipped", true);
  } else {
    warnLine(kLineTooLong);
  }
}

void RecordStream::finish() {
  if (finished_) return;
  finished_ = true;
  if (state_ == State::kFirstLine) {
    skip(bytesSeen_ == 0 ? "empty; skipped" : "only a line still being written; skipped", false);
  }
  if (badLines_ > 0) {
    warn_(name_ + ": " + std::to_string(badLines_) + " of " + std::to_string(lineNumber_) +
          " lines skipped");
  }
}

void RecordStream::skip(const std::string& reason, bool refused) {
  state_ = State::kSkipped;
  refused_ = refused;
  partial_.clear();
  warn_(name_ + ": " + reason);
}

void RecordStream::warnLine(const std::string& reason) {
  ++badLines_;
  if (badLines_ <= kMaxWarnings) {
    warn_(name_ + ":" + std::to_string(lineNumber_) + ": " + reason + "; line skipped");
  } else if (badLines_ == kMaxWarnings + 1) {
    warn_(name_ + ": more bad lines; counted when the file ends");
  }
}

void RecordStream::startsRun(const StartLine& start) {
  // This also holds for a start line further down: another version there ends the reading for all
  // runs of the file.
  if (start.version != version_) {
    skip("a record of version \"" + start.version.substr(0, 20) + "\", not " + version_ +
             "; skipped",
         true);
    return;
  }
  state_ = State::kReading;
  // A workstation's new run replaces its old one in the same map entry, so lastRun_ stays valid
  // and sees fresh state: not ended, no clock steps.
  runs_[start.workstation] = Run{.id = sink_.startRun(start, name_)};
}

void RecordStream::firstLine(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  try {
    const RecordLine& record = reader_.read(text);
    if (record.type != LineType::kStart) {
      skip("not a run record (its first line is not a start line); skipped", true);
      return;
    }
    startsRun(record.start);
  } catch (const Failure& failure) {
    skip(std::string("not a run record (") + failure.what() + "); skipped", true);
  }
}

void RecordStream::line(std::string_view text) {
  if (state_ == State::kFirstLine) {
    firstLine(text);
    return;
  }
  // A test of the text alone, which saves the parsing; the first line never gets here.
  if (skipIntervals_ && text.starts_with(kIntervalBegins)) return;
  try {
    nextLine(reader_.read(text));
  } catch (const Failure& failure) {
    warnLine(failure.what());
  }
}

void RecordStream::nextLine(RecordLine& record) {
  if (record.type == LineType::kStart) {
    startsRun(record.start);  // the same file, appended by another run
    return;
  }
  const std::string& workstation =
      record.type == LineType::kInterval ? record.interval.workstation : record.end.workstation;
  if (lastRun_ == runs_.end() || lastRun_->first != workstation) {
    const auto found = runs_.find(workstation);
    if (found == runs_.end()) {
      warnLine("of a workstation without a start line before it");
      return;
    }
    lastRun_ = found;
  }
  Run& run = lastRun_->second;
  if (run.ended) {
    warnLine("after the run's end line");
    return;
  }
  if (record.type == LineType::kEnd) {
    record.end.time -= run.clockSteps;
    run.ended = true;
    sink_.end(run.id, record.end);
    return;
  }
  IntervalLine& interval = record.interval;
  // Steps add up over a run: 5 s forward, then 2 s back, leaves 3 s, and a start written as
  // 17:50:13 is handed on as 17:50:10.
  const Micros steps = run.clockSteps + interval.clockStepUs;
  if (steps > kMaxClockStepUs || steps < -kMaxClockStepUs) {
    warnLine("the clock stepped by more than a hundred years");
    return;
  }
  interval.start -= steps;
  interval.end -= steps;
  // After a step the seconds need not follow each other on the writer's wall clock.
  if (run.hasInterval && interval.start <= run.lastStart && interval.clockStepUs == 0) {
    warnLine("an interval not after the one before");
    return;
  }
  // Stored only once the interval is accepted, so a rejected line leaves the run as it was.
  run.clockSteps = steps;
  run.lastStart = interval.start;
  run.hasInterval = true;
  sink_.interval(run.id, interval);
}

}  // namespace tav49
