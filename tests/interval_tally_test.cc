#include "record/interval_tally.h"

#include <gtest/gtest.h>

#include <vector>

namespace tav49 {
namespace {

struct Pass {
  std::uint64_t us;
  std::int64_t second;  // in which it ended
};

// Counts the pass as a run record does; true when it closed an interval.
bool count(IntervalTally& tally, const Pass& pass) {
  const auto ns = static_cast<std::int64_t>(pass.us) * 1000;
  const bool closes = tally.enterSecond(pass.second);
  tally.add({.passUs = pass.us, .opensNs = ns / 4, .writesNs = ns / 2, .closesNs = ns / 4});
  return closes;
}

// Passes in seconds 100, 100, 101, 103, 103, 103: intervals close at the first pass of a
// later second and at the end, and their counts add up to the passes.
TEST(IntervalTally, ClosesAnIntervalAtTheFirstPassOfAnotherSecond) {
  IntervalTally tally;
  struct Closed {
    std::int64_t second;
    std::uint64_t passes, min, max, maxOpens;
  };
  std::vector<Closed> closed;
  const auto take = [&] {
    const Interval& interval = tally.closed();
    closed.push_back({interval.second, interval.passes.count(), interval.passes.min(),
                      interval.passes.max(), interval.maxOpensUs});
  };
  const std::vector<Pass> passes = {{800, 100}, {1200, 100}, {900, 101},
                                    {700, 103}, {5000, 103}, {650, 103}};
  for (const Pass& p : passes) {
    if (count(tally, p)) take();
  }
  ASSERT_TRUE(tally.closeOpen());
  take();
  EXPECT_FALSE(tally.closeOpen()) << "nothing is left open";

  ASSERT_EQ(closed.size(), 3u);
  EXPECT_EQ(closed[0].second, 100);
  EXPECT_EQ(closed[0].passes, 2u);
  EXPECT_EQ(closed[0].min, 800u);
  EXPECT_EQ(closed[0].max, 1200u);
  EXPECT_EQ(closed[0].maxOpens, 300u);
  EXPECT_EQ(closed[1].second, 101);
  EXPECT_EQ(closed[1].passes, 1u);
  EXPECT_EQ(closed[2].second, 103);
  EXPECT_EQ(closed[2].passes, 3u);
  EXPECT_EQ(closed[2].min, 650u);
  EXPECT_EQ(closed[2].max, 5000u);
  EXPECT_EQ(closed[2].maxOpens, 1250u);
}

// Each phase's longest, in whole microseconds (cut, not rounded), of its own passes only.
TEST(IntervalTally, PhaseMaximaAreEachPhasesOwn) {
  IntervalTally tally;
  EXPECT_FALSE(tally.enterSecond(7));
  tally.add({.passUs = 100, .opensNs = 90'999, .writesNs = 5'000, .closesNs = 5'000});
  tally.add({.passUs = 100, .opensNs = 5'000, .writesNs = 80'000, .closesNs = 15'000});
  tally.add({.passUs = 100, .opensNs = 5'000, .writesNs = 5'000, .closesNs = 90'001});
  EXPECT_FALSE(tally.enterSecond(7)) << "the same second goes on";
  tally.add({.passUs = 100, .opensNs = 1'000, .writesNs = 1'000, .closesNs = 999});
  ASSERT_TRUE(tally.enterSecond(8));
  EXPECT_EQ(tally.closed().maxOpensUs, 90u);
  EXPECT_EQ(tally.closed().maxWritesUs, 80u);
  EXPECT_EQ(tally.closed().maxClosesUs, 90u);
  EXPECT_EQ(tally.closed().passes.count(), 4u);

  tally.add({.passUs = 100, .opensNs = 2'500, .writesNs = 999, .closesNs = 0});
  ASSERT_TRUE(tally.closeOpen());
  EXPECT_EQ(tally.closed().maxOpensUs, 2u) << "the second before counts no more";
  EXPECT_EQ(tally.closed().maxWritesUs, 0u);
  EXPECT_EQ(tally.closed().maxClosesUs, 0u);
}

// A clock set back gives another second: the interval closes, it is not merged.
TEST(IntervalTally, AClockSetBackClosesTheInterval) {
  IntervalTally tally;
  EXPECT_FALSE(count(tally, {100, 50}));
  EXPECT_TRUE(count(tally, {100, 40}));
  EXPECT_EQ(tally.closed().second, 50);
  ASSERT_TRUE(tally.closeOpen());
  EXPECT_EQ(tally.closed().second, 40);
  EXPECT_EQ(tally.closed().passes.count(), 1u);
}

TEST(IntervalTally, EmptyAtTheEndClosesNothing) {
  IntervalTally tally;
  EXPECT_FALSE(tally.closeOpen());
}

}  // namespace
}  // namespace tav49
