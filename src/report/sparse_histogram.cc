#include "report/sparse_histogram.h"

#include <algorithm>

#include "record/histogram.h"

namespace tav49 {

void SparseHistogram::addBucket(std::uint64_t lowerBound, std::uint64_t count) {
  if (count == 0) return;
  const auto at = std::lower_bound(buckets_.begin(), buckets_.end(), lowerBound,
                                   [](const Bucket& b, std::uint64_t v) { return b.first < v; });
  if (at != buckets_.end() && at->first == lowerBound) {
    at->second += count;
  } else {
    buckets_.insert(at, {lowerBound, count});
  }
  count_ += count;
}

void SparseHistogram::addBuckets(const std::vector<Bucket>& buckets) {
  // Both lists ascend: one walk over the two, as a merge goes. Its length is bounded by
  // the buckets there can be (a few thousand), whatever a line holds.
  auto at = buckets_.begin();
  for (const auto& [lower, count] : buckets) {
    if (count == 0) continue;
    while (at != buckets_.end() && at->first < lower) ++at;
    if (at != buckets_.end() && at->first == lower) {
      at->second += count;
    } else {
      at = buckets_.insert(at, {lower, count});
    }
    count_ += count;
  }
}

std::uint64_t SparseHistogram::percentile(double percent) const {
  if (empty()) return 0;
  const std::uint64_t rank = Histogram::nearestRank(percent, count_);
  std::uint64_t seen = 0;
  for (const auto& [lower, count] : buckets_) {
    seen += count;
    if (seen >= rank) return lower;
  }
  return buckets_.back().first;
}

}  // namespace tav49
