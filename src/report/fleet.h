// The runs of a fleet as their records tell them, summed as they are read: per run its
// passes, a histogram of every pass time, the exact maximum, the longest stall and how it
// ended; for the fleet the same with the histograms merged (percentiles are never
// averaged). Nothing per interval is kept but the latest few of each run, so a day of
// records of many workstations costs a few histograms, not the day.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "report/record_stream.h"
#include "report/sparse_histogram.h"

namespace tav49 {

// One second of a run as its interval gives it, kept for the incidents.
struct RunSecond {
  Micros start = 0;
  std::uint64_t maxUs = 0;
  std::uint64_t p50Us = 0;
  std::uint64_t passes = 0;
};

struct RunSummary {
  StartLine start;
  std::string source;  // the file it came from
  SparseHistogram passTimes;
  std::uint64_t passes = 0;  // in the intervals
  std::uint64_t maxUs = 0;   // exact, from the intervals' max
  std::size_t intervals = 0;
  Micros lastIntervalEnd = 0;
  // The longest stretch in which no pass ended: from the start line to the first interval,
  // between intervals, from the last interval to the end line.
  Micros longestGap = 0;
  bool ended = false;
  EndLine end;
  // The latest intervals, newest at recent[(intervals - 1) % size]; not kept by a run that
  // keeps every second instead (see Fleet).
  std::array<IntervalLine, 3> recent;
  bool keepsRecent = true;
  Micros lastLineTime = 0;  // the time the latest line gives (start, interval end, end)
  std::uint64_t lines = 0;  // lines read of this run
  // When the live view saw the latest line arrive, by its own clock; 0 while it has seen
  // none arrive (the lines were there when it started): then lastLineTime stands.
  Micros seenAt = 0;
  // Every interval's second, in order; only in a fleet made to keep them.
  std::vector<RunSecond> seconds;
  std::uint64_t linesSeen = 0;  // the lines the live view had seen of it at its last look
  // No end line, and the fleet's newest line is far later than its own (see markLost).
  bool lost = false;

  Ending ending() const { return ended ? end.ending : lost ? Ending::kLost : Ending::kRunning; }
  // The run's span: its start line to its end line (which falls inside the last, partial
  // second), or to its latest interval's end while it has none.
  Micros first() const { return start.time; }
  Micros last() const;
  // The end line's count once there is one: after a signal or a lost terminal it also holds
  // the passes of the unfinished last second, which no interval has.
  std::uint64_t passesCompleted() const;
  // nullptr when it has none, or keeps none.
  const IntervalLine* latest() const;
  // Ended through the trap, a signal or the terminal going away, or lost.
  bool failed() const;
};

// Figures of one row: a run, or the fleet.
struct Figures {
  Micros first = 0;
  Micros last = 0;
  std::uint64_t passes = 0;
  double passesPerSecond = 0;                                  // 0 when the span is empty
  std::uint64_t p50 = 0, p90 = 0, p99 = 0, p999 = 0, max = 0;  // microseconds
  Micros longestGap = 0;
  std::size_t runs = 0;  // the runs in the figures
};

inline constexpr int kFileOperationsPerPass = 210;

// A run whose span lies further than this from every other run's is far from the rest.
inline constexpr Micros kFarFromTheRest = 86400 * kMicrosPerSecond;

class Fleet : public RecordSink {
 public:
  // `keepSeconds`: each run keeps every second's figures (the table's incidents need them),
  // and not its latest intervals whole; else it keeps those (the live view needs them; it
  // runs for hours and does not keep the seconds).
  explicit Fleet(bool keepSeconds = false) : keepSeconds_(keepSeconds) {}

  std::size_t startRun(const StartLine& start, const std::string& source) override;
  void interval(std::size_t run, const IntervalLine& interval) override;
  void end(std::size_t run, const EndLine& end) override;

  // Takes the runs of another fleet after its own (a fleet read from other files); the
  // numbers its runs had are not for this fleet.
  void append(Fleet&& other);
  // The runs read from `source` are gone (the file was made again); the numbers of the
  // other runs stay as they were.
  void forget(const std::string& source);
  // Keeps the runs of these indexes, in this order, and drops the others.
  void keepRuns(const std::vector<std::size_t>& indexes);
  const std::vector<RunSummary>& runs() const { return runs_; }
  // For the viewer's own fields (seenAt, linesSeen, lost): what the lines gave stays as the
  // fleet summed it.
  RunSummary& run(std::size_t index) { return runs_[index]; }
  bool empty() const { return runs_.empty(); }

  static Figures figuresOf(const RunSummary& run);
  // The runs that lie far from the rest: each alone, more than kFarFromTheRest from any
  // other run, while others lie together (a wrong clock, or a hostile file). The fleet's
  // figures leave them out.
  std::vector<bool> farFromTheRest() const;
  // The fleet: spans from the earliest start to the latest end, passes summed, the
  // histograms merged, the longest stall of any run; runs far from the rest left out.
  // Once asked for, the merged histogram is kept up as intervals arrive, so a live view
  // asking every second does not merge every run again (not for calls from two threads).
  Figures fleetFigures() const;
  // The runs' indexes, worst first (see run_ranking.h).
  std::vector<std::size_t> worstFirst() const;
  struct Second {
    SparseHistogram passTimes;
    std::uint64_t passes = 0;
    std::uint64_t maxUs = 0;  // exact
  };
  // The intervals of every run for the second starting at `second`, merged (from the
  // latest intervals each run keeps).
  Second mergedSecond(Micros second) const;
  // The start of the latest interval of any run not far from the rest; 0 when none has
  // one.
  Micros latestIntervalStart() const;

 private:
  // The merged histogram of fleetFigures, once made: the runs it holds, by index.
  struct FleetTimes {
    bool kept = false;
    std::vector<bool> counted;
    SparseHistogram times;
  };
  // An interval of the run at `index` goes into the kept fleet histogram if that holds it.
  void countInFleet(std::size_t index, const IntervalLine& interval) {
    if (fleetTimes_.kept && index < fleetTimes_.counted.size() && fleetTimes_.counted[index]) {
      fleetTimes_.times.addBuckets(interval.buckets);
    }
  }
  // The runs are others than the kept figures were made of (dropped, reordered, taken in).
  void runsChanged();
  // The runs' indexes by their starts (which never change), sorted again only for new runs.
  const std::vector<std::size_t>& byStart() const;

  bool keepSeconds_;
  mutable FleetTimes fleetTimes_;
  mutable std::vector<std::size_t> byStart_;
  std::vector<RunSummary> runs_;
  std::vector<std::size_t> indexOf_;  // by the number startRun gave: the run's index, or kGone
  static constexpr std::size_t kGone = ~std::size_t{0};
};

}  // namespace tav49
