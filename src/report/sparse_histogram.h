// A histogram of pass times as the report keeps them: only the pages of 64 neighbouring
// buckets that count something, in ascending order, so its memory is proportional to the
// buckets a record used, whatever their bounds (a hostile record's buckets near 2^53 cost
// as little as ones near a millisecond), and a bucket is counted at its place in its
// page, without a search. Buckets are named by their lower bounds, as the record and
// Histogram name them; percentiles are taken as Histogram takes them.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tav49 {

class SparseHistogram {
 public:
  using Bucket = std::pair<std::uint64_t, std::uint64_t>;  // (lower bound, count)

  // Counts `count` values of the bucket whose lower bound is lowerBound.
  void addBucket(std::uint64_t lowerBound, std::uint64_t count) {
    addBuckets({{lowerBound, count}});
  }
  // The buckets of a record line or of another histogram, lowest first.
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
  struct Page {
    std::size_t number = 0;  // of the bucket places number * 64 to number * 64 + 63
    std::array<std::uint64_t, kPageBuckets> counts{};
  };
  // The page of `number`, made where it belongs if there is none; `at` is where the search
  // starts (the pages before it are all lower) and is left at the page.
  Page& pageAt(std::size_t number, std::size_t& at);

  std::vector<Page> pages_;  // ascending by number
  std::uint64_t count_ = 0;
};

}  // namespace tav49
