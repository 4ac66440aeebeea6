// A histogram of pass times as the report keeps them: only the buckets that count
// something, in ascending order, so its memory is proportional to the buckets a record
// used, whatever their bounds (a hostile record's buckets near 2^53 cost as little as
// ones near a millisecond). Buckets are named by their lower bounds, as the record and
// Histogram name them; percentiles are taken as Histogram takes them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tav49 {

class SparseHistogram {
 public:
  using Bucket = std::pair<std::uint64_t, std::uint64_t>;  // (lower bound, count)

  // Counts `count` values of the bucket whose lower bound is lowerBound.
  void addBucket(std::uint64_t lowerBound, std::uint64_t count);
  // The buckets of a record line or of another histogram, lowest first.
  void addBuckets(const std::vector<Bucket>& buckets);
  void merge(const SparseHistogram& other) { addBuckets(other.buckets_); }

  std::uint64_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The nearest-rank percentile (0 < percent <= 100) as the lower bound of the bucket that
  // holds it; 0 when empty.
  std::uint64_t percentile(double percent) const;
  const std::vector<Bucket>& buckets() const { return buckets_; }

 private:
  std::vector<Bucket> buckets_;  // ascending by lower bound, no count 0
  std::uint64_t count_ = 0;
};

}  // namespace tav49
