#include "record/interval_tally.h"

#include <utility>

namespace tav49 {
namespace {

// Passes up to a minute fit the buckets grown at the start; only a slower one grows them.
constexpr std::uint64_t kGrownFor = 60'000'000;

std::uint64_t wholeMicroseconds(std::int64_t ns) {
  return static_cast<std::uint64_t>(ns) / 1000;  // never below 0: the maxima start there
}

}  // namespace

IntervalTally::IntervalTally() {
  for (Interval* interval : {&open_, &closed_}) {
    interval->passes.add(kGrownFor);
    interval->passes.clear();  // keeps its buckets
  }
}

bool IntervalTally::closeOpen() {
  if (open_.passes.empty()) return false;
  open_.maxOpensUs = wholeMicroseconds(maxOpensNs_);
  open_.maxWritesUs = wholeMicroseconds(maxWritesNs_);
  open_.maxClosesUs = wholeMicroseconds(maxClosesNs_);
  std::swap(open_, closed_);
  open_.passes.clear();  // keeps its buckets
  maxOpensNs_ = maxWritesNs_ = maxClosesNs_ = 0;
  return true;
}

}  // namespace tav49
