// The passes of a run gathered by the wall-clock second (UTC) in which each one ended:
// one interval per second, closed when the first pass of another second ends, or when the
// run ends. Counting a pass allocates nothing once the histograms have grown.
#pragma once

#include <algorithm>
#include <cstdint>

#include "record/histogram.h"

namespace tav49 {

// One pass as the record counts it. The phases are in the clock's own nanoseconds: their
// longest is made whole microseconds once, when its interval closes (the whole microseconds
// of the longest are the longest of the whole microseconds).
struct PassSample {
  std::uint64_t passUs = 0;   // from just before the first open to just after the last close
  std::int64_t opensNs = 0;   // the 15 opens, together
  std::int64_t writesNs = 0;  // the 180 writes, together
  std::int64_t closesNs = 0;  // the 15 closes, together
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

  // The passes counted from now on ended in this UTC second. True when passes of another
  // second are open (also of one after it: the clock was set back): those are then the
  // closed interval. Told at the first pass and whenever the second may have changed.
  bool enterSecond(std::int64_t second) {
    const bool closes = !open_.passes.empty() && second != open_.second;
    if (closes) closeOpen();
    open_.second = second;
    return closes;
  }
  // Counts a pass in the second entered last. Inline, as a run record counts every pass;
  // the close, once a second, is not.
  void add(const PassSample& pass) {
    maxOpensNs_ = std::max(maxOpensNs_, pass.opensNs);
    maxWritesNs_ = std::max(maxWritesNs_, pass.writesNs);
    maxClosesNs_ = std::max(maxClosesNs_, pass.closesNs);
    open_.passes.add(pass.passUs);
  }
  // The run ends: the open interval is closed. True when it held a pass.
  bool closeOpen();
  // The interval closed last.
  const Interval& closed() const { return closed_; }

 private:
  Interval open_;  // its phase maxima are made at its close, from those below
  Interval closed_;
  std::int64_t maxOpensNs_ = 0;
  std::int64_t maxWritesNs_ = 0;
  std::int64_t maxClosesNs_ = 0;
};

}  // namespace tav49
