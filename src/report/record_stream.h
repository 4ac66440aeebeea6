// The lines of one record file as they arrive: complete lines are read and handed to a
// sink as runs (a start line, its intervals, its end line); a last line without "\n" is
// kept until its rest comes. A file that does not begin with a start line, or whose record
// is of another version, is named once and read no further; a bad line inside a record is
// named with its number and skipped, and the record goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "report/record_line.h"

namespace tav49 {

// Where the runs of the records go.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // A run begins; the number returned names it in the calls that follow.
  virtual std::size_t startRun(const StartLine& start, const std::string& source) = 0;
  virtual void interval(std::size_t run, const IntervalLine& interval) = 0;
  virtual void end(std::size_t run, const EndLine& end) = 0;
};

using Warn = std::function<void(const std::string& message)>;

class RecordStream {
 public:
  // `name` is how messages name the file; `version` the one record version accepted.
  RecordStream(std::string name, std::string version, RecordSink& sink, Warn warn);

  // The next bytes of the file.
  void feed(std::string_view bytes);
  // The file ends here (table, CSV, plot): a line being written is left unread, and a file
  // with no complete line at all is named as skipped.
  void finish();

  // Read no further: not a record, another version.
  bool skipped() const { return state_ == State::kSkipped; }
  const std::string& name() const { return name_; }

 private:
  enum class State { kFirstLine, kInRun, kAfterEnd, kSkipped };

  void line(std::string_view text);
  void firstLine(std::string_view text);
  void warnLine(const std::string& reason);
  void tooLong();
  void skip(const std::string& reason);
  bool startsRun(const StartLine& start);

  std::string name_;
  std::string version_;
  RecordSink& sink_;
  Warn warn_;
  RecordLineReader reader_;
  State state_ = State::kFirstLine;
  std::string partial_;    // the start of a line whose "\n" has not come yet
  bool overlong_ = false;  // a line beyond the limit: dropped up to its "\n"
  std::uint64_t lineNumber_ = 0;
  std::uint64_t bytesSeen_ = 0;
  int warnings_ = 0;
  std::size_t run_ = 0;
  std::string workstation_;
  Micros lastStart_ = 0;  // of the run's latest interval
  bool hasInterval_ = false;
};

}  // namespace tav49
