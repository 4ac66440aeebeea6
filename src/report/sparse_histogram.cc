/*
 * Counts go into pages made on first use, and slotOf_ leads from a page number to its page. Adding
 * and merging fill the pages in whatever order they turn up; percentile and buckets walk slotOf_
 * instead, which gives ascending bounds. count_ must stay the sum of all page counts, since
 * percentile takes its rank from it.
 */
#include "report/sparse_histogram.h"

namespace tav49 {

std::uint8_t SparseHistogram::newPage() {
  pages_.emplace_back();
  // The size after the append is the new page's index plus 1, which keeps 0 free to mean no page.
  // There are 116 page numbers at most, so it fits in a byte.
  return static_cast<std::uint8_t>(pages_.size());
}

void SparseHistogram::addBuckets(const std::vector<Bucket>& buckets) {
  std::uint64_t added = 0;
  // No real page has this number, so the first bucket always looks its page up and `page` is set
  // before it is used.
  std::size_t number = kPages;  // of the page at `page`; none yet
  std::uint64_t* page = nullptr;
  for (const auto& [lower, count] : buckets) {
    // A count of 0 adds nothing (at most a page of no counts).
    const std::size_t place = Histogram::indexOf(lower);
    if (place / kPageBuckets != number) {  // the buckets ascend: a few pages a line
      number = place / kPageBuckets;
      std::uint8_t& slot = slotOf_[number];
      if (slot == 0) slot = newPage();
      // Taken after newPage, which may move the pages as the vector grows. Place 130 is in page 2,
      // at 2.
      page = pages_[slot - 1].data();
    }
    page[place % kPageBuckets] += count;
    added += count;
  }
  count_ += added;
}

void SparseHistogram::merge(const SparseHistogram& other) {
  for (std::size_t number = 0; number < kPages; ++number) {
    const std::uint8_t theirs = other.slotOf_[number];
    if (theirs == 0) continue;
    std::uint8_t& mine = slotOf_[number];
    if (mine == 0) mine = newPage();
    // Bound only now for the same reason: newPage above could leave an earlier reference dangling.
    Page& page = pages_[mine - 1];
    const Page& add = other.pages_[theirs - 1];
    for (std::size_t i = 0; i < kPageBuckets; ++i) page[i] += add[i];
  }
  count_ += other.count_;
}

std::uint64_t SparseHistogram::percentile(double percent) const {
  if (empty()) return 0;
  const std::uint64_t rank = Histogram::nearestRank(percent, count_);
  std::uint64_t seen = 0;
  for (std::size_t number = 0; number < kPages; ++number) {
    if (slotOf_[number] == 0) continue;
    const Page& page = pages_[slotOf_[number] - 1];
    for (std::size_t i = 0; i < kPageBuckets; ++i) {
      seen += page[i];
      // An empty bucket is never the answer, even where the rank is already reached.
      if (page[i] != 0 && seen >= rank) return Histogram::lowerBoundOf(number * kPageBuckets + i);
    }
  }
  return buckets().back().first;
}

std::vector<SparseHistogram::Bucket> SparseHistogram::buckets() const {
  std::vector<Bucket> all;
  for (std::size_t number = 0; number < kPages; ++number) {
    if (slotOf_[number] == 0) continue;
    const Page& page = pages_[slotOf_[number] - 1];
    for (std::size_t i = 0; i < kPageBuckets; ++i) {
      if (page[i] != 0)
        all.emplace_back(Histogram::lowerBoundOf(number * kPageBuckets + i), page[i]);
    }
  }
  return all;
}

}  // namespace tav49
