/*
 * Holds the histogram's scans and bucket growth. Merging, clearing and percentiles walk just the
 * buckets from that of min_ to that of max_, so these two must stay in step with counts_.
 */
#include "record/histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tav49 {

// The inverse of indexOf. For index 385, above is 129 and dropped is 2, so the bound is (128 + 1)
// << 2 = 516; indexOf(516) is 129 + 256 = 385 again.
std::uint64_t Histogram::lowerBoundOf(std::size_t index) {
  if (index < kExactLimit) return index;
  const std::uint64_t above = index - kExactLimit;
  const int dropped = static_cast<int>(above / kSubBuckets) + 1;
  return (kSubBuckets + above % kSubBuckets) << dropped;
}

void Histogram::growTo(std::size_t index) {
  counts_.resize(index + 1);
}

void Histogram::merge(const Histogram& other) {
  if (other.empty()) return;
  const std::size_t first = indexOf(other.min_);
  const std::size_t last = indexOf(other.max_);
  if (last >= counts_.size()) counts_.resize(last + 1);
  for (std::size_t i = first; i <= last; ++i) counts_[i] += other.counts_[i];
  min_ = std::min(min_, other.min_);
  max_ = std::max(max_, other.max_);
  count_ += other.count_;
}

void Histogram::clear() {
  // When empty, min_ is kEmptyMin, whose index may lie far outside counts_. The vector keeps its
  // size, so later passes need no new buckets.
  if (count_ != 0) {
    std::fill(counts_.begin() + static_cast<std::ptrdiff_t>(indexOf(min_)),
              counts_.begin() + static_cast<std::ptrdiff_t>(indexOf(max_)) + 1, 0);
  }
  count_ = max_ = 0;
  min_ = kEmptyMin;
}

// The 50th percentile of 5 values is rank 3 (2.5 rounded up). count must be at least 1, or the
// clamp's bounds cross.
std::uint64_t Histogram::nearestRank(double percent, std::uint64_t count) {
  const double wanted = std::ceil(percent / 100.0 * static_cast<double>(count));
  return std::clamp<std::uint64_t>(static_cast<std::uint64_t>(wanted), 1, count);
}

std::uint64_t Histogram::percentile(double percent) const {
  std::uint64_t value = 0;
  percentilesInto(&percent, &value, 1);
  return value;
}

// One scan serves all n percentiles because ascending ranks never need an earlier bucket; n must
// be at least 1.
void Histogram::percentilesInto(const double* ascending, std::uint64_t* values,
                                std::size_t n) const {
  if (empty()) {
    std::fill(values, values + n, 0);
    return;
  }
  std::size_t next = 0;
  std::uint64_t rank = nearestRank(ascending[0], count_);
  std::uint64_t seen = 0;
  for (std::size_t i = indexOf(min_), last = indexOf(max_); i <= last; ++i) {
    seen += counts_[i];
    // A loop, since one bucket can hold several of the ranks. The clamp matters at the ends: a
    // lone 301 sits in bucket 300 but is reported as 301.
    while (seen >= rank) {
      values[next] = std::clamp(lowerBoundOf(i), min_, max_);
      if (++next == n) return;
      rank = nearestRank(ascending[next], count_);
    }
  }
  std::fill(values + next, values + n, max_);
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> Histogram::buckets() const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> result;
  forEachBucket([&](std::uint64_t lowerBound, std::uint64_t count) {
    result.emplace_back(lowerBound, count);
  });
  return result;
}

}  // namespace tav49
