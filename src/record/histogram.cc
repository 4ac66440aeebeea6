#include "record/histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tav49 {
namespace {

constexpr int kExactBits = 8;                            // values below 256 are exact
constexpr std::uint64_t kExactLimit = 1u << kExactBits;  // 256
constexpr std::uint64_t kSubBuckets = kExactLimit / 2;   // 128 per power of two above

// Bits below the 8 highest that a bucket drops; 0 for the exact values.
int droppedBits(std::uint64_t value) {
  const int width = std::bit_width(value);
  return width > kExactBits ? width - kExactBits : 0;
}

std::size_t indexOf(std::uint64_t value) {
  const int dropped = droppedBits(value);
  if (dropped == 0) return static_cast<std::size_t>(value);
  // From 256 on, each power of two holds 128 buckets: 256 + 128 * (dropped - 1) starts it.
  const std::uint64_t within = (value >> dropped) - kSubBuckets;
  return static_cast<std::size_t>(kExactLimit + kSubBuckets * (dropped - 1) + within);
}

std::uint64_t lowerBoundOf(std::size_t index) {
  if (index < kExactLimit) return index;
  const std::uint64_t above = index - kExactLimit;
  const int dropped = static_cast<int>(above / kSubBuckets) + 1;
  return (kSubBuckets + above % kSubBuckets) << dropped;
}

}  // namespace

std::uint64_t Histogram::bucketLowerBound(std::uint64_t value) {
  const int dropped = droppedBits(value);
  return value >> dropped << dropped;
}

void Histogram::add(std::uint64_t value) {
  addBucket(value, 1);
}

void Histogram::addBucket(std::uint64_t lowerBound, std::uint64_t count) {
  if (count == 0) return;
  const std::size_t index = indexOf(lowerBound);
  if (index >= counts_.size()) counts_.resize(index + 1);
  counts_[index] += count;
  min_ = count_ == 0 ? lowerBound : std::min(min_, lowerBound);
  max_ = count_ == 0 ? lowerBound : std::max(max_, lowerBound);
  count_ += count;
}

void Histogram::merge(const Histogram& other) {
  if (other.empty()) return;
  if (other.counts_.size() > counts_.size()) counts_.resize(other.counts_.size());
  for (std::size_t i = 0; i < other.counts_.size(); ++i) counts_[i] += other.counts_[i];
  min_ = empty() ? other.min_ : std::min(min_, other.min_);
  max_ = empty() ? other.max_ : std::max(max_, other.max_);
  count_ += other.count_;
}

void Histogram::clear() {
  std::fill(counts_.begin(), counts_.end(), 0);
  count_ = min_ = max_ = 0;
}

std::uint64_t Histogram::nearestRank(double percent, std::uint64_t count) {
  const double wanted = std::ceil(percent / 100.0 * static_cast<double>(count));
  return std::clamp<std::uint64_t>(static_cast<std::uint64_t>(wanted), 1, count);
}

std::uint64_t Histogram::percentile(double percent) const {
  if (empty()) return 0;
  const std::uint64_t rank = nearestRank(percent, count_);
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    seen += counts_[i];
    if (seen >= rank) return std::clamp(lowerBoundOf(i), min_, max_);
  }
  return max_;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> Histogram::buckets() const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> result;
  for (std::size_t i = 0; i < counts_.size(); ++i)
    if (counts_[i] != 0) result.emplace_back(lowerBoundOf(i), counts_[i]);
  return result;
}

}  // namespace tav49
