/*
 * Checks the dense and the sparse histogram against values computed independently of them.
 * Fixed-seed samples go through add, then percentiles, counts, extremes and bucket lists are
 * compared with the sorted samples or with a second histogram filled by another route. Bucket
 * lists are what the tests pass between the two kinds: the dense one yields lower bound and count
 * pairs, and the sparse one takes them in. The later tests cover merging, clearing and reuse,
 * where stale state from an earlier fill would show up.
 */
#include "record/histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "report/sparse_histogram.h"

namespace tav49 {
namespace {

// The nearest-rank percentile of the values themselves.
std::uint64_t exactPercentile(std::vector<std::uint64_t> values, double percent) {
  // Takes its own copy, so sorting leaves the caller's order alone. The list must not be empty,
  // since the clamp needs an upper limit of at least 1.
  std::sort(values.begin(), values.end());
  // For the seven small values at 50 percent, 3.5 rounds up to rank 4, which is 3 in sorted order.
  // At 1 percent, 0.07 rounds up to rank 1.
  const auto rank = static_cast<std::size_t>(std::ceil(percent / 100.0 * values.size()));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// Uses nothing but add on a new histogram, which makes the result a reference for those built by
// merge, addBucket or reuse after clear.
Histogram histogramOf(const std::vector<std::uint64_t>& values) {
  Histogram histogram;
  for (std::uint64_t value : values) histogram.add(value);
  return histogram;
}

struct Distribution {
  std::string name;
  std::vector<std::uint64_t> values;
};

// All samples come from one generator in sequence, so changing the number of uniform draws also
// changes the bimodal ones.
std::vector<Distribution> distributions() {
  std::mt19937_64 random(49);
  std::vector<std::uint64_t> uniform, bimodal, outlier;
  std::uniform_int_distribution<std::uint64_t> pass(300, 90000);
  for (int i = 0; i < 5000; ++i) uniform.push_back(pass(random));
  std::normal_distribution<double> fast(800, 40), slow(25000, 3000);
  for (int i = 0; i < 5000; ++i) {
    const double value = i % 5 == 0 ? slow(random) : fast(random);
    // The normal distribution can go below zero, and converting a negative double to an unsigned
    // integer is undefined, hence the floor of 1.
    bimodal.push_back(static_cast<std::uint64_t>(std::max(1.0, value)));
  }
  for (int i = 0; i < 999; ++i) outlier.push_back(1200 + i % 7);
  outlier.push_back(3'600'000'000);  // one pass that took an hour
  // The merge test picks the first two entries by index, so their order here decides which ranges
  // it combines.
  return {{"uniform", uniform},
          {"bimodal", bimodal},
          {"one huge outlier", outlier},
          {"single value", {4711}},
          {"small exact values", {0, 1, 2, 3, 255, 255, 17}}};
}

TEST(Histogram, PercentilesAreWithinOnePercentBelowTheExactOnes) {
  for (const Distribution& d : distributions()) {
    const Histogram histogram = histogramOf(d.values);
    for (double percent : {1.0, 50.0, 90.0, 99.0, 99.9, 100.0}) {
      const std::uint64_t exact = exactPercentile(d.values, percent);
      const std::uint64_t estimate = histogram.percentile(percent);
      EXPECT_LE(estimate, exact) << d.name << " p" << percent;
      // The subtraction is unsigned: an estimate above the exact value wraps to a huge number and
      // fails here as well.
      EXPECT_LE(static_cast<double>(exact - estimate), 0.01 * static_cast<double>(exact))
          << d.name << " p" << percent << ": " << estimate << " for " << exact;
    }
    const std::array<double, 4> ascending = {1.0, 50.0, 99.0, 100.0};
    const std::array<std::uint64_t, 4> inOneScan = histogram.percentiles(ascending);
    for (std::size_t i = 0; i < ascending.size(); ++i) {
      EXPECT_EQ(inOneScan[i], histogram.percentile(ascending[i])) << d.name << " p" << ascending[i];
    }
    // The extremes must be exact and not rounded to a bucket: 4711 falls in the bucket starting at
    // 4704, yet both min and max have to give 4711.
    EXPECT_EQ(histogram.min(), *std::min_element(d.values.begin(), d.values.end())) << d.name;
    EXPECT_EQ(histogram.max(), *std::max_element(d.values.begin(), d.values.end())) << d.name;
    EXPECT_EQ(histogram.count(), d.values.size()) << d.name;
  }
}

TEST(Histogram, BucketBoundsKeepTheEightHighestBits) {
  struct Case {
    std::uint64_t value, lowerBound;
  };
  // 1,000,000 needs 20 bits, so the low 12 are dropped: 244 times 4096 is 999,424. The pairs
  // around 256 and 512 sit where the bucket width doubles, from 1 to 2 and from 2 to 4.
  const std::vector<Case> cases = {
      {0, 0},     {255, 255}, {256, 256}, {257, 256},           {511, 510},
      {512, 512}, {515, 512}, {516, 516}, {1'000'000, 999'424}, {UINT64_MAX, 0xFF00'0000'0000'0000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Histogram::bucketLowerBound(c.value), c.lowerBound) << c.value;
}

TEST(Histogram, MergingAddsCountsPerBucket) {
  const std::vector<Distribution> all = distributions();
  std::vector<std::uint64_t> both = all[0].values;
  both.insert(both.end(), all[1].values.begin(), all[1].values.end());

  Histogram merged = histogramOf(all[0].values);
  merged.merge(histogramOf(all[1].values));
  const Histogram direct = histogramOf(both);
  EXPECT_EQ(merged.buckets(), direct.buckets());
  EXPECT_EQ(merged.count(), direct.count());
  EXPECT_EQ(merged.min(), direct.min());
  EXPECT_EQ(merged.max(), direct.max());

  // A record's buckets read back give the same histogram.
  Histogram reread;
  // Only buckets and a percentile are compared afterwards, because lower bounds alone can't
  // restore the exact min and max.
  for (const auto& [lowerBound, count] : direct.buckets()) reread.addBucket(lowerBound, count);
  EXPECT_EQ(reread.buckets(), direct.buckets());
  EXPECT_EQ(reread.percentile(99), direct.percentile(99));
}

TEST(Histogram, ClearedOrEmptyCountsNothing) {
  Histogram histogram = histogramOf({5, 70000});
  histogram.clear();
  EXPECT_TRUE(histogram.empty());
  EXPECT_TRUE(histogram.buckets().empty());
  EXPECT_EQ(histogram.percentile(50), 0u);
  EXPECT_EQ(histogram.percentiles(std::array{50.0, 99.0}), (std::array<std::uint64_t, 2>{0, 0}));
  EXPECT_EQ(histogram.min(), 0u);
  // An empty histogram reports a min of 0. That 0 must not take part in the next comparison, or
  // the min would stay 0 instead of becoming 9.
  histogram.add(9);
  EXPECT_EQ(histogram.min(), 9u);
  EXPECT_EQ(histogram.max(), 9u);
}

// The report's histogram: the same percentiles as the record's, from only the buckets used.
TEST(SparseHistogram, AgreesWithTheRecordsHistogramFromTheBucketsUsedOnly) {
  std::mt19937 random(7);
  // The first parameter is the mean of the logarithm, so the median is about 2000, with a long
  // tail that spreads the samples over many buckets.
  std::lognormal_distribution<double> spread(std::log(2000.0), 1.5);
  Histogram dense;
  SparseHistogram sparse;
  SparseHistogram merged;
  for (int second = 0; second < 50; ++second) {
    Histogram interval;
    for (int pass = 0; pass < 40; ++pass) {
      const auto value = static_cast<std::uint64_t>(spread(random));
      dense.add(value);
      interval.add(value);
    }
    // The same interval reaches the sparse side by two routes: as a whole list into one histogram,
    // and bucket by bucket into a temporary that is then merged.
    sparse.addBuckets(interval.buckets());
    SparseHistogram one;
    for (const auto& [lower, count] : interval.buckets()) one.addBucket(lower, count);
    merged.merge(one);
  }
  for (const double percent : {1.0, 50.0, 90.0, 99.0, 99.9, 100.0}) {
    EXPECT_EQ(sparse.percentile(percent), dense.percentile(percent)) << percent;
    EXPECT_EQ(merged.percentile(percent), dense.percentile(percent)) << percent;
  }
  EXPECT_EQ(sparse.buckets(), dense.buckets());
  EXPECT_EQ(merged.count(), dense.count());

  // Buckets near 2^53 cost one entry each, not a vector up to them.
  SparseHistogram far;
  // With three counts in total, 50 percent is rank 2 and lands on the far bucket, while 10 percent
  // is rank 1 and gives 3. A power of two is its own lower bound, so 2^53 comes back unchanged.
  far.addBuckets({{3, 1}, {Histogram::bucketLowerBound(std::uint64_t{1} << 53), 2}});
  EXPECT_EQ(far.buckets().size(), 2u);
  EXPECT_EQ(far.percentile(50), std::uint64_t{1} << 53);
  EXPECT_EQ(far.percentile(10), 3u);
  EXPECT_EQ(SparseHistogram{}.percentile(50), 0u);

  // The highest bucket of all, that of 2^64 - 1, has its place too, merged or not.
  const std::uint64_t top = Histogram::bucketLowerBound(~std::uint64_t{0});
  SparseHistogram highest;
  highest.addBuckets({{0, 1}, {top, 3}});
  SparseHistogram both;
  both.merge(highest);
  // The second merge brings buckets that lie between the two already held, 0 and the top one. The
  // result has four distinct buckets and 1 + 3 + 1 + 2 = 7 counts.
  both.merge(far);
  EXPECT_EQ(highest.buckets(), (std::vector<SparseHistogram::Bucket>{{0, 1}, {top, 3}}));
  EXPECT_EQ(both.percentile(100), top);
  EXPECT_EQ(both.count(), 7u);
  EXPECT_EQ(both.buckets().size(), 4u);
}

// A histogram reused second after second (cleared, filled again over another range of
// buckets, merged with one of yet another range) counts exactly what a fresh one would.
TEST(Histogram, ReusedAfterAClearAnswersAsAFreshOne) {
  const std::vector<std::vector<std::uint64_t>> seconds = {
      {5, 3'600'000'000, 800},  // a wide range first: the buckets grow far up
      {900, 905, 1700},         // then a narrow one above the lowest of before
      {3, 2},                   // below every one before
      {70000},
  };
  Histogram reused;
  Histogram merged;
  std::vector<std::uint64_t> all;
  for (const std::vector<std::uint64_t>& values : seconds) {
    // Only this histogram is cleared each round. The merged one keeps growing and is compared with
    // a histogram of all values so far.
    reused.clear();
    for (std::uint64_t value : values) reused.add(value);
    const Histogram fresh = histogramOf(values);
    EXPECT_EQ(reused.buckets(), fresh.buckets());
    for (double percent : {1.0, 50.0, 90.0, 99.0, 100.0}) {
      EXPECT_EQ(reused.percentile(percent), fresh.percentile(percent)) << percent;
    }
    EXPECT_EQ(reused.min(), fresh.min());
    EXPECT_EQ(reused.max(), fresh.max());
    merged.merge(reused);
    all.insert(all.end(), values.begin(), values.end());
    EXPECT_EQ(merged.buckets(), histogramOf(all).buckets());
    EXPECT_EQ(merged.percentile(50), histogramOf(all).percentile(50));
  }
}

}  // namespace
}  // namespace tav49
