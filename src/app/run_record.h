// --log: the run record (a start line, a line per second in which passes ended, an end
// line), appended to the file the option names.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "app/pass_observer.h"
#include "base/failure.h"
#include "host/record_host.h"
#include "record/interval_tally.h"

namespace tav49 {

class RunRecord : public PassObserver {
 public:
  RunRecord(std::string path, RecordHost& host) : path_(std::move(path)), host_(host) {}

  // Opens the record, whose failure throws before anything is drawn or made, and arms its
  // emergency end, so that a run ending before its first pass is in the record too.
  void open(const std::string& workstationName) override;
  void begin() override;

  bool watchesPasses() const override { return true; }
  unsigned timedSteps() const override { return kEveryStep; }
  void fileWorkDone(const FileWorkTimes& times) override;

  void ended(std::string_view ending, int status) override;
  // A failure to write the record then is thrown.
  void trapped(const Failure& failure, int status) override;

 private:
  bool recording() const { return opened_ && !recordFailed_; }
  std::string startLineAt(UtcTime time);
  void append(std::string_view line);
  void appendStart(UtcTime time);
  void appendLastInterval();
  // Out of line: once a second, not once a pass (and bench/callgrind_pass.sh counts it apart).
  [[gnu::noinline]] void appendClosedInterval();
  [[gnu::noinline]] void countAfterWallSecond(const FileWorkTimes& times);
  void enterWallSecond(std::int64_t monotonicNs);
  // The pass counted in the tally's open second.
  [[gnu::always_inline]] inline void count(const FileWorkTimes& times);
  void endLine(std::string_view ending, int status, std::string_view causeJson);

  std::string path_;
  RecordHost& host_;
  bool opened_ = false;        // the record file
  bool started_ = false;       // its start line written
  bool recordFailed_ = false;  // a record write threw: nothing more is tried
  std::string workstation_;    // UTF-8
  std::string workstationJson_;
  std::string directory_;  // the test directory's absolute path
  std::uint64_t passesCompleted_ = 0;
  std::atomic<std::uint64_t>* passesNoted_ = nullptr;  // the emergency end line's count
  std::optional<IntervalTally> tally_;                 // made at the start line
  std::string line_;                                   // the interval line, its capacity kept
  // The wall clock less the monotonic clock at the latest reading of the wall clock, in
  // microseconds: it changes when the wall clock is stepped. The steps seen in the open
  // interval go on its line.
  bool wallRead_ = false;
  std::int64_t wallMinusMonotonicUs_ = 0;
  // The monotonic moment (ns) from which a pass's end reads the wall clock again: the
  // first pass does.
  std::int64_t readWallFromNs_ = std::numeric_limits<std::int64_t>::min();
  std::int64_t openIntervalStepUs_ = 0;
};

}  // namespace tav49
