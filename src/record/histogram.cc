#include "record/histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tav49 {

std::uint64_t Histogram::lowerBoundOf(std::size_t index) {
  if (index < kExactLimit) return index;
  const std::uint64_t above = index - kExactLimit;
  const int dropped = static_cast<int>(above / kSubBuckets) + 1;
  return (kSubBuckets + above % kSubBuckets) << dropped;
}

void Histogram::merge(const Histogram& other) {
  if (other.empty()) return;
  if (other.highest_ >= counts_.size()) counts_.resize(other.highest_ + 1);
  for (std::size_t i = other.lowest_; i <= other.highest_; ++i) counts_[i] += other.counts_[i];
  lowest_ = empty() ? other.lowest_ : std::min(lowest_, other.lowest_);
  highest_ = empty() ? other.highest_ : std::max(highest_, other.highest_);
  min_ = empty() ? other.min_ : std::min(min_, other.min_);
  max_ = empty() ? other.max_ : std::max(max_, other.max_);
  count_ += other.count_;
}

void Histogram::clear() {
  if (count_ != 0) {
    std::fill(counts_.begin() + static_cast<std::ptrdiff_t>(lowest_),
              counts_.begin() + static_cast<std::ptrdiff_t>(highest_) + 1, 0);
  }
  count_ = min_ = max_ = 0;
  lowest_ = highest_ = 0;
}

std::uint64_t Histogram::nearestRank(double percent, std::uint64_t count) {
  const double wanted = std::ceil(percent / 100.0 * static_cast<double>(count));
  return std::clamp<std::uint64_t>(static_cast<std::uint64_t>(wanted), 1, count);
}

std::uint64_t Histogram::percentile(double percent) const {
  if (empty()) return 0;
  const std::uint64_t rank = nearestRank(percent, count_);
  std::uint64_t seen = 0;
  for (std::size_t i = lowest_; i <= highest_; ++i) {
    seen += counts_[i];
    if (seen >= rank) return std::clamp(lowerBoundOf(i), min_, max_);
  }
  return max_;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> Histogram::buckets() const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> result;
  forEachBucket([&](std::uint64_t lowerBound, std::uint64_t count) {
    result.emplace_back(lowerBound, count);
  });
  return result;
}

}  // namespace tav49
