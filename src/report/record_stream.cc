#include "report/record_stream.h"

#include <cstring>

#include "base/failure.h"

namespace tav49 {
namespace {

// Bad lines named per file; after these, one line says that more were skipped.
constexpr int kMaxWarnings = 10;

}  // namespace

RecordStream::RecordStream(std::string name, std::string version, RecordSink& sink, Warn warn)
    : name_(std::move(name)), version_(std::move(version)), sink_(sink), warn_(std::move(warn)) {}

void RecordStream::feed(std::string_view bytes) {
  bytesSeen_ += bytes.size();
  while (!bytes.empty() && state_ != State::kSkipped) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    if (found == nullptr) {
      if (!overlong_) partial_.append(bytes);
      if (partial_.size() > kMaxLineBytes) {
        overlong_ = true;
        partial_.clear();
        partial_.shrink_to_fit();
      }
      return;
    }
    const std::size_t length =
        static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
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
  if (state_ == State::kFirstLine) {
    skip(std::string("not a run record (") + kLineTooLong + "); skipped");
  } else {
    warnLine(kLineTooLong);
  }
}

void RecordStream::finish() {
  if (state_ != State::kFirstLine) return;
  skip(bytesSeen_ == 0 ? "empty; skipped" : "only a line still being written; skipped");
}

void RecordStream::skip(const std::string& reason) {
  state_ = State::kSkipped;
  partial_.clear();
  warn_(name_ + ": " + reason);
}

void RecordStream::warnLine(const std::string& reason) {
  ++warnings_;
  if (warnings_ <= kMaxWarnings) {
    warn_(name_ + ":" + std::to_string(lineNumber_) + ": " + reason + "; line skipped");
  } else if (warnings_ == kMaxWarnings + 1) {
    warn_(name_ + ": more bad lines; skipped without a word");
  }
}

bool RecordStream::startsRun(const StartLine& start) {
  if (start.version != version_) {
    std::string version = start.version.substr(0, 20);
    skip("a record of version \"" + version + "\", not " + version_ + "; skipped");
    return false;
  }
  run_ = sink_.startRun(start, name_);
  workstation_ = start.workstation;
  hasInterval_ = false;
  state_ = State::kInRun;
  return true;
}

void RecordStream::firstLine(std::string_view text) {
  try {
    const RecordLine& record = reader_.read(text);
    if (record.type != LineType::kStart) {
      skip("not a run record (its first line is not a start line); skipped");
      return;
    }
    startsRun(record.start);
  } catch (const Failure& failure) {
    skip(std::string("not a run record (") + failure.what() + "); skipped");
  }
}

void RecordStream::line(std::string_view text) {
  if (state_ == State::kFirstLine) {
    firstLine(text);
    return;
  }
  try {
    const RecordLine& record = reader_.read(text);
    if (record.type == LineType::kStart) {
      startsRun(record.start);  // the same file, appended by the next run
      return;
    }
    if (state_ == State::kAfterEnd) {
      warnLine("after the run's end line");
      return;
    }
    if (record.type == LineType::kInterval) {
      const IntervalLine& interval = record.interval;
      if (interval.workstation != workstation_) {
        warnLine("of another workstation than the run's");
      } else if (hasInterval_ && interval.start <= lastStart_) {
        warnLine("an interval not after the one before");
      } else {
        lastStart_ = interval.start;
        hasInterval_ = true;
        sink_.interval(run_, interval);
      }
    } else if (record.end.workstation != workstation_) {
      warnLine("of another workstation than the run's");
    } else {
      sink_.end(run_, record.end);
      state_ = State::kAfterEnd;
    }
  } catch (const Failure& failure) {
    warnLine(failure.what());
  }
}

}  // namespace tav49
