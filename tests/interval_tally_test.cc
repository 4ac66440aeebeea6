#include "record/interval_tally.h"

#include <gtest/gtest.h>

#include <vector>

namespace tav49 {
namespace {

PassSample pass(std::uint64_t us, std::int64_t second) {
  return {
      .passUs = us, .opensUs = us / 4, .writesUs = us / 2, .closesUs = us / 4, .endSecond = second};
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
  const std::vector<PassSample> passes = {pass(800, 100), pass(1200, 100), pass(900, 101),
                                          pass(700, 103), pass(5000, 103), pass(650, 103)};
  for (const PassSample& p : passes) {
    if (tally.add(p)) take();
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

TEST(IntervalTally, PhaseMaximaAreEachPhasesOwn) {
  IntervalTally tally;
  tally.add({.passUs = 100, .opensUs = 90, .writesUs = 5, .closesUs = 5, .endSecond = 7});
  tally.add({.passUs = 100, .opensUs = 5, .writesUs = 80, .closesUs = 15, .endSecond = 7});
  tally.add({.passUs = 100, .opensUs = 5, .writesUs = 5, .closesUs = 90, .endSecond = 7});
  ASSERT_TRUE(tally.closeOpen());
  EXPECT_EQ(tally.closed().maxOpensUs, 90u);
  EXPECT_EQ(tally.closed().maxWritesUs, 80u);
  EXPECT_EQ(tally.closed().maxClosesUs, 90u);
}

// A clock set back gives another second: the interval closes, it is not merged.
TEST(IntervalTally, AClockSetBackClosesTheInterval) {
  IntervalTally tally;
  EXPECT_FALSE(tally.add(pass(100, 50)));
  EXPECT_TRUE(tally.add(pass(100, 40)));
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
