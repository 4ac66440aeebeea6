// The lines of one record file as they arrive: complete lines are read and handed to a
// sink as runs (a start line, its intervals, its end line); a last line without "\n" is
// kept until its rest comes. Many runs may append to one file at the same time: a line
// belongs to the run of its workstation whose start line came last before it. A file that
// does not begin with a start line, or whose record is of another version, is named once
// and read no further; a bad line inside a record is named with its number and skipped,
// and the record goes on. Times after a step of the writer's wall clock are handed on as
// the clock the run started with shows them, so that a step is neither a stall nor a line
// out of order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // The next bytes of the file.
  void feed(std::string_view bytes);
  // The file ends here (table, CSV, plot, the live view's end): a line being written is
  // left unread, a file with no complete line at all is named as skipped, and the count
  // of bad lines is told.
  void finish();
  // From here on a line that begins as an interval line does is passed over unread (a
  // line whose "type" is "interval" is never a start line, whatever else it holds): the
  // sink is given the same start lines as by a whole reading, at little more cost than
  // finding the lines; what else it is given and what is said is not a whole reading's.
  void skipIntervals() { skipIntervals_ = true; }

  // Read no further: not a record, another version.
  bool skipped() const { return state_ == State::kSkipped; }
  // Something that could be read was not: a bad line, or the file refused as no record
  // of this version (an empty file, or one whose first line is still being written, is
  // not refused: it has nothing to read yet).
  bool lostAny() const { return badLines_ > 0 || refused_; }

 private:
  enum class State { kFirstLine, kReading, kSkipped };
  // A run of this file that lines may still belong to.
  struct Run {
    std::size_t id = 0;    // the sink's
    Micros lastStart = 0;  // of its latest interval, on its own clock
    bool hasInterval = false;
    bool ended = false;
    Micros clockSteps = 0;  // the wall clock's steps so far
  };

  void line(std::string_view text);
  void firstLine(std::string_view text);
  void nextLine(RecordLine& record);
  void warnLine(const std::string& reason);
  void tooLong();
  void skip(const std::string& reason, bool refused);
  void startsRun(const StartLine& start);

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
  std::uint64_t badLines_ = 0;
  bool refused_ = false;
  bool finished_ = false;
  bool skipIntervals_ = false;
  // By workstation: its run whose start line came last.
  std::map<std::string, Run> runs_;
  // The entry of runs_ the latest line went to: the next line is most likely of the same
  // workstation (entries of a map stay where they are).
  std::map<std::string, Run>::iterator lastRun_ = runs_.end();
};

}  // namespace tav49
