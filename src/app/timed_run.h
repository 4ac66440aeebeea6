// The options at work in a run: the wait for the start time, the count of passes or the
// time that ends the run, and the run record (a start line, a line per second in which
// passes ended, an end line). This is where optional features plug in: start-up calls it
// at its seams (open, waitForStart, begin, ended, trapped), and the pass cycle tells it of each
// pass as its PassObserver, only when an option asks for that. With no option the program
// runs as if it were not there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/pass_observer.h"
#include "app/run_options.h"
#include "base/failure.h"
#include "host/record_host.h"
#include "record/interval_tally.h"

namespace tav49 {

class TimedRun : public PassObserver {
 public:
  TimedRun(RunOptions options, RecordHost& host) : options_(std::move(options)), host_(host) {}

  // Once the name is accepted (workstationName in code page 437), before the wait: opens
  // the record, whose failure throws before anything is drawn or made, and arms its
  // emergency end, so that a run ending before its first pass is in the record too.
  void open(const std::string& workstationName);
  // After open, before the directory step.
  void waitForStart();
  // In the test directory, just before the first pass.
  void begin();
  // What the pass cycle reports to; none when no option watches the passes.
  PassObserver* observer() { return options_.watchesPasses() ? this : nullptr; }

  void fileWork(FileWorkStep step) override;
  bool passEnds() override;

  // Whether the count or the time ended the run, not the quit command.
  bool endedByLimit() const { return endedByLimit_; }
  // The run ended after the quit's steps: by the quit command, or by the count or time.
  void ended(int status);
  // The run ended in the trap screen. A failure to write the record then is thrown.
  void trapped(const Failure& failure, int status);

 private:
  bool recording() const { return opened_ && !recordFailed_; }
  std::string startLineAt(UtcTime time);
  void append(std::string_view line);
  void appendStart(UtcTime time);
  void appendLastInterval();
  void appendClosedInterval();
  std::int64_t clockStepUs(UtcTime now, std::int64_t monotonicNs);
  void endLine(std::string_view ending, int status, std::string_view causeJson);

  RunOptions options_;
  RecordHost& host_;
  bool opened_ = false;        // the record file
  bool started_ = false;       // its start line written
  bool recordFailed_ = false;  // a record write threw: nothing more is tried
  std::string workstation_;    // UTF-8
  std::string workstationJson_;
  std::string directory_;  // the test directory's absolute path
  std::int64_t runStartNs_ = 0;
  std::int64_t stepNs_[4] = {};  // the steps of the current pass's file work
  std::uint64_t passesCompleted_ = 0;
  std::string_view limitReached_;       // the ending word "passes" or "duration", once reached
  bool endedByLimit_ = false;           // not by the quit command
  std::optional<IntervalTally> tally_;  // made for a record only
  std::string line_;                    // the interval line, its capacity kept
  // The wall clock less the monotonic clock at the latest pass's end, in microseconds: it
  // changes when the wall clock is stepped. The steps seen in the open interval go on its
  // line.
  bool clockOffsetKnown_ = false;
  std::int64_t clockOffsetUs_ = 0;
  std::int64_t openIntervalStepUs_ = 0;
};

}  // namespace tav49
