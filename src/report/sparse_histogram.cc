#include "report/sparse_histogram.h"

#include "record/histogram.h"

namespace tav49 {

SparseHistogram::Page& SparseHistogram::pageAt(std::size_t number, std::size_t& at) {
  // Pages ascend and so do the buckets given: a walk from the page before, over a few
  // pages at most (a scheme has under a hundred).
  while (at < pages_.size() && pages_[at].number < number) ++at;
  if (at == pages_.size() || pages_[at].number != number) {
    pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(at), Page{.number = number});
  }
  return pages_[at];
}

void SparseHistogram::addBuckets(const std::vector<Bucket>& buckets) {
  std::size_t at = 0;
  for (const auto& [lower, count] : buckets) {
    if (count == 0) continue;
    const std::size_t place = Histogram::indexOf(lower);
    if (at >= pages_.size() || pages_[at].number != place / kPageBuckets) {
      pageAt(place / kPageBuckets, at);
    }
    pages_[at].counts[place % kPageBuckets] += count;
    count_ += count;
  }
}

void SparseHistogram::merge(const SparseHistogram& other) {
  std::size_t at = 0;
  for (const Page& page : other.pages_) {
    Page& mine = pageAt(page.number, at);
    for (std::size_t i = 0; i < kPageBuckets; ++i) mine.counts[i] += page.counts[i];
  }
  count_ += other.count_;
}

std::uint64_t SparseHistogram::percentile(double percent) const {
  if (empty()) return 0;
  const std::uint64_t rank = Histogram::nearestRank(percent, count_);
  std::uint64_t seen = 0;
  for (const Page& page : pages_) {
    for (std::size_t i = 0; i < kPageBuckets; ++i) {
      seen += page.counts[i];
      if (page.counts[i] != 0 && seen >= rank) {
        return Histogram::lowerBoundOf(page.number * kPageBuckets + i);
      }
    }
  }
  return buckets().back().first;
}

std::vector<SparseHistogram::Bucket> SparseHistogram::buckets() const {
  std::vector<Bucket> all;
  for (const Page& page : pages_) {
    for (std::size_t i = 0; i < kPageBuckets; ++i) {
      if (page.counts[i] != 0) {
        all.emplace_back(Histogram::lowerBoundOf(page.number * kPageBuckets + i), page.counts[i]);
      }
    }
  }
  return all;
}

}  // namespace tav49
