// A histogram of pass times as the report keeps them: only the pages of 64 neighbouring
// buckets that count something, found through a small table of every page the scheme can
// have, so its memory is proportional to the buckets a record used, whatever their bounds
// (a hostile record's buckets near 2^53 cost as little as ones near a millisecond), and a
// bucket is counted at its place in its page, without a search. Buckets are named by their
// lower bounds, as the record and Histogram name them; percentiles are taken as Histogram
// takes them.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "record/histogram.h"

namespace tav49 {

class SparseHistogram {
 public:
  using Bucket = std::pair<std::uint64_t, std::uint64_t>;  // (lower bound, count)

  // Counts `count` values of the bucket whose lower bound is lowerBound.
  void addBucket(std::uint64_t lowerBound, std::uint64_t count) {
    if (count != 0) add(Histogram::indexOf(lowerBound), count);
  }
  // The buckets of a record line or of another histogram.
  void addBuckets(const std::vector<Bucket>& buckets);
  void merge(const SparseHistogram& other);

  std::uint64_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The nearest-rank percentile (0 < percent <= 100) as the lower bound of the bucket that
  // holds it; 0 when empty.
  std::uint64_t percentile(double percent) const;
  // The buckets that count anything, lowest first.
  std::vector<Bucket> buckets() const;

 private:
  static constexpr std::size_t kPageBuckets = 64;
  // The highest place of the scheme is that of 2^64 - 1: 256 + 128 * 55 + 127.
  static constexpr std::size_t kPages = (256 + 128 * 56) / kPageBuckets;
  using Page = std::array<std::uint64_t, kPageBuckets>;

  void add(std::size_t place, std::uint64_t count) {
    std::uint8_t& slot = slotOf_[place / kPageBuckets];
    if (slot == 0) slot = newPage();
    pages_[slot - 1][place % kPageBuckets] += count;
    count_ += count;
  }
  // A page of no counts, as the slot that names it.
  std::uint8_t newPage();

  std::array<std::uint8_t, kPages> slotOf_{};  // by page number: its index in pages_ + 1, or 0
  std::vector<Page> pages_;                    // in the order they were first used
  std::uint64_t count_ = 0;
};

}  // namespace tav49
