// Pass durations in microseconds, counted in log-linear buckets: every value below 256 has
// a bucket of its own, and each power of two above is split into 128 equal buckets, so a
// bucket keeps a value's 8 highest bits. A bucket is named by its lower bound, which is
// within 1/128 (0.79 %) below every value counted in it. The minimum and the maximum are
// kept exactly. Two histograms of the same scheme merge by adding counts per bucket, which
// is how records of many workstations or many seconds are combined.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tav49 {

class Histogram {
 public:
  // The scheme's name, as the run record gives it.
  static constexpr const char* kScheme = "log-linear-8bit-us";

  // The lower bound of the bucket that counts value.
  static std::uint64_t bucketLowerBound(std::uint64_t value);
  // The nearest rank (1 to count) of the percentile (0 < percent <= 100) of count values.
  static std::uint64_t nearestRank(double percent, std::uint64_t count);

  void add(std::uint64_t value);
  // Counts `count` values of the bucket whose lower bound is lowerBound (a record's bucket).
  void addBucket(std::uint64_t lowerBound, std::uint64_t count);
  void merge(const Histogram& other);
  void clear();

  std::uint64_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::uint64_t min() const { return min_; }
  std::uint64_t max() const { return max_; }
  // The nearest-rank percentile (0 < percent <= 100), as the lower bound of the bucket that
  // holds it, kept within [min, max]; 0 when empty.
  std::uint64_t percentile(double percent) const;
  // The buckets that count anything, lowest first: (lower bound, count).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> buckets() const;

 private:
  std::vector<std::uint64_t> counts_;  // by bucket index, grown as needed
  std::uint64_t count_ = 0;
  std::uint64_t min_ = 0;
  std::uint64_t max_ = 0;
};

}  // namespace tav49
