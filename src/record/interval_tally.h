// The passes of a run gathered by the wall-clock second (UTC) in which each one ended:
// one interval per second, closed when the first pass of another second ends, or when the
// run ends. Counting a pass allocates nothing once the histograms have grown.
#pragma once

#include <cstdint>

#include "record/histogram.h"

namespace tav49 {

// One pass as the record counts it: durations in whole microseconds.
struct PassSample {
  std::uint64_t passUs = 0;    // from just before the first open to just after the last close
  std::uint64_t opensUs = 0;   // the 15 opens, together
  std::uint64_t writesUs = 0;  // the 180 writes, together
  std::uint64_t closesUs = 0;  // the 15 closes, together
  std::int64_t endSecond = 0;  // the UTC second (since the epoch) in which the pass ended
};

struct Interval {
  std::int64_t second = 0;  // its start, in seconds since the epoch; it lasts one second
  Histogram passes;         // the pass durations
  std::uint64_t maxOpensUs = 0;
  std::uint64_t maxWritesUs = 0;
  std::uint64_t maxClosesUs = 0;
};

class IntervalTally {
 public:
  IntervalTally();

  // Counts the pass. True when it ended in another second than the passes before it:
  // those are then the closed interval, and this pass begins the next one.
  bool add(const PassSample& pass);
  // The run ends: the open interval is closed. True when it held a pass.
  bool closeOpen();
  // The interval closed last.
  const Interval& closed() const { return closed_; }

 private:
  Interval open_;
  Interval closed_;
};

}  // namespace tav49
