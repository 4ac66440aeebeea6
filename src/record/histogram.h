// Pass durations in microseconds, counted in log-linear buckets: every value below 256 has
// a bucket of its own, and each power of two above is split into 128 equal buckets, so a
// bucket keeps a value's 8 highest bits. A bucket is named by its lower bound, which is
// within 1/128 (0.79 %) below every value counted in it. The minimum and the maximum are
// kept exactly. Two histograms of the same scheme merge by adding counts per bucket, which
// is how records of many workstations or many seconds are combined.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tav49 {

class Histogram {
 public:
  // The scheme's name, as the run record gives it.
  static constexpr const char* kScheme = "log-linear-8bit-us";

  // The lower bound of the bucket that counts value.
  static std::uint64_t bucketLowerBound(std::uint64_t value) {
    const unsigned dropped = droppedBits(value);
    return value >> dropped << dropped;
  }
  // A bucket's place in the scheme (0 for the values 0, ..., 256 + 128 * k for the
  // buckets above), and the lower bound of the bucket at a place.
  static std::size_t indexOf(std::uint64_t value) {
    // From 256 on, each power of two holds 128 buckets: 256 + 128 * (dropped - 1) starts
    // it, and the value's 8 bits less 128 are its place within; that adds up to the 8 bits
    // plus 128 * dropped, which is the value itself where nothing is dropped.
    const unsigned dropped = droppedBits(value);
    return static_cast<std::size_t>((value >> dropped) + kSubBuckets * dropped);
  }
  static std::uint64_t lowerBoundOf(std::size_t index);

  // The nearest rank (1 to count) of the percentile (0 < percent <= 100) of count values.
  static std::uint64_t nearestRank(double percent, std::uint64_t count);

  // Inline: a run record counts every pass.
  void add(std::uint64_t value) { addBucket(value, 1); }
  // Counts `count` values of the bucket whose lower bound is lowerBound (a record's bucket).
  // A value counted alone is its own lower bound here: the minimum and maximum stay exact.
  void addBucket(std::uint64_t lowerBound, std::uint64_t count) {
    if (count == 0) return;
    const std::size_t index = indexOf(lowerBound);
    if (index >= counts_.size()) [[unlikely]]
      growTo(index);
    counts_[index] += count;
    min_ = std::min(min_, lowerBound);  // from kEmptyMin when empty
    max_ = std::max(max_, lowerBound);
    count_ += count;
  }
  void merge(const Histogram& other);
  void clear();

  std::uint64_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::uint64_t min() const { return empty() ? 0 : min_; }
  std::uint64_t max() const { return max_; }
  // The nearest-rank percentile (0 < percent <= 100), as the lower bound of the bucket that
  // holds it, kept within [min, max]; 0 when empty.
  std::uint64_t percentile(double percent) const;
  // The same of several percentiles, given in ascending order, in one scan.
  template <std::size_t N>
  std::array<std::uint64_t, N> percentiles(const std::array<double, N>& ascending) const {
    std::array<std::uint64_t, N> values{};
    percentilesInto(ascending.data(), values.data(), N);
    return values;
  }
  // How many buckets lie from the lowest that counts anything to the highest; 0 when empty.
  std::size_t bucketsSpanned() const { return empty() ? 0 : indexOf(max_) - indexOf(min_) + 1; }
  // The buckets that count anything, lowest first: (lower bound, count).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> buckets() const;
  // The same, each handed to visit(lowerBound, count), without a vector made.
  template <typename BucketVisitor>
  void forEachBucket(const BucketVisitor& visit) const {
    if (empty()) return;
    for (std::size_t i = indexOf(min_), last = indexOf(max_); i <= last; ++i) {
      if (counts_[i] != 0) visit(lowerBoundOf(i), counts_[i]);
    }
  }

 private:
  static constexpr unsigned kExactBits = 8;                       // values below 256 are exact
  static constexpr std::uint64_t kExactLimit = 1u << kExactBits;  // 256
  static constexpr std::uint64_t kSubBuckets = kExactLimit / 2;   // 128 per power of two above

  // Bits below the 8 highest that a bucket drops; 0 for the exact values. From the place
  // of the highest bit set, one bit scan (0 and 1 alike, without a test for 0).
  static unsigned droppedBits(std::uint64_t value) {
    const auto highest = 63 ^ static_cast<unsigned>(std::countl_zero(value | 1));
    return highest >= kExactBits ? highest - (kExactBits - 1) : 0;
  }

  // The minimum before anything is counted: any value is below it.
  static constexpr std::uint64_t kEmptyMin = ~std::uint64_t{0};

  // Out of line: the buckets grow rarely, and a pass's count stays small without it.
  [[gnu::noinline]] void growTo(std::size_t index);
  void percentilesInto(const double* ascending, std::uint64_t* values, std::size_t n) const;

  // By bucket index, grown as needed. The lowest and highest bucket that count anything
  // are those of the minimum and the maximum: the scans go over those alone, not over
  // every bucket a slow pass once grew.
  std::vector<std::uint64_t> counts_;
  std::uint64_t count_ = 0;
  std::uint64_t min_ = kEmptyMin;
  std::uint64_t max_ = 0;
};

}  // namespace tav49
