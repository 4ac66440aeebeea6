#include "record/interval_tally.h"

#include <algorithm>
#include <utility>

namespace tav49 {
namespace {

// Passes up to a minute fit the buckets grown at the start; only a slower one grows them.
constexpr std::uint64_t kGrownFor = 60'000'000;

void reset(Interval& interval) {
  interval.passes.clear();  // keeps its buckets
  interval.maxOpensUs = interval.maxWritesUs = interval.maxClosesUs = 0;
}

}  // namespace

IntervalTally::IntervalTally() {
  for (Interval* interval : {&open_, &closed_}) {
    interval->passes.add(kGrownFor);
    reset(*interval);
  }
}

bool IntervalTally::closeOpen() {
  if (open_.passes.empty()) return false;
  std::swap(open_, closed_);
  reset(open_);
  return true;
}

}  // namespace tav49
