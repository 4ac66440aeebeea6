// The passes of a run gathered by the wall-clock second (UTC) in which each one ended:
// one interval per second, closed when the first pass of another second ends, or when the
// run ends. Counting a pass allocates nothing once the histograms have grown.
#pragma once

#include <algorithm>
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
  // those are then the closed interval, and this pass begins the next one. Inline, as a
  // run record counts every pass; the close, once a second, is not.
  bool add(const PassSample& pass) {
    // Any other second closes the interval, also one before it (the clock was set back).
    const bool closes = !open_.passes.empty() && pass.endSecond != open_.second;
    if (closes) closeOpen();
    open_.second = pass.endSecond;
    open_.passes.add(pass.passUs);
    open_.maxOpensUs = std::max(open_.maxOpensUs, pass.opensUs);
    open_.maxWritesUs = std::max(open_.maxWritesUs, pass.writesUs);
    open_.maxClosesUs = std::max(open_.maxClosesUs, pass.closesUs);
    return closes;
  }
  // The run ends: the open interval is closed. True when it held a pass.
  bool closeOpen();
  // The interval closed last.
  const Interval& closed() const { return closed_; }

 private:
  Interval open_;
  Interval closed_;
};

}  // namespace tav49
