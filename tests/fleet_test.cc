// The fleet's figures from records: sums, merged percentiles, stalls, endings, the order
// of the rows, a record dated far off, a file made again.
#include "report/fleet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "fleet_builder.h"
#include "record_builder.h"
#include "report/fleet_table.h"

namespace tav49 {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A run of `seconds` intervals from second 1 on, passes drawn from a spread around `median`.
std::string steadyRun(const std::string& name, int seconds, std::uint64_t median,
                      std::vector<std::uint64_t>* all = nullptr, unsigned seed = 1) {
  // The seed makes a run repeatable, but the standard leaves the distribution's algorithm to the
  // library. Tests therefore compare with the values drawn, not with fixed numbers.
  std::mt19937 random(seed);
  // The first parameter is the mean of the logarithm, and e to that power is the median, hence the
  // log.
  std::lognormal_distribution<double> spread(std::log(static_cast<double>(median)), 0.3);
  std::string record = startLine(name, at(0.4));
  for (int s = 1; s <= seconds; ++s) {
    std::vector<std::uint64_t> passes;
    // One to seven passes, depending on the second: s = 6 gives 7 and s = 7 gives 1. Seconds of
    // unequal weight keep an average over intervals from matching the merged figures by chance.
    for (int p = 0; p < 1 + s % 7; ++p)
      passes.push_back(static_cast<std::uint64_t>(spread(random)));
    // Keeps the values after truncation to whole numbers, just as the interval line gets them.
    if (all) all->insert(all->end(), passes.begin(), passes.end());
    record += intervalLine(name, at(s), passes);
  }
  // The last interval starts at `seconds` and lasts one second, so the end line falls 0.2 s after
  // it: a run of 60 ends at 61.2.
  return record + endLine(name, at(seconds + 1.2), "duration");
}

TEST(Fleet, SumsPassesAndTakesPercentilesFromTheMergedHistograms) {
  std::vector<std::uint64_t> all;
  const Fleet fleet =
      fleetOf({steadyRun("WS1", 50, 900, &all, 1), steadyRun("WS2", 40, 5000, &all, 2),
               steadyRun("WS3", 60, 20000, &all, 3)});
  ASSERT_EQ(fleet.runs().size(), 3u);
  // The draws are 198, 160 and 238 passes, 596 in all; both the sum over the runs and the fleet's
  // own figure have to reach that.
  std::uint64_t sum = 0;
  for (const RunSummary& run : fleet.runs()) sum += run.passes;
  const Figures figures = fleet.fleetFigures();
  EXPECT_EQ(figures.passes, sum);
  EXPECT_EQ(figures.passes, all.size());

  // The same kind of histogram filled directly from the draws puts values into the same buckets,
  // so the percentiles can be compared exactly. Percentiles of the sorted draws could differ by
  // the rounding of a bucket.
  Histogram direct;
  for (const std::uint64_t value : all) direct.add(value);
  EXPECT_EQ(figures.p50, direct.percentile(50));
  EXPECT_EQ(figures.p90, direct.percentile(90));
  EXPECT_EQ(figures.p99, direct.percentile(99));
  EXPECT_EQ(figures.p999, direct.percentile(99.9));
  EXPECT_EQ(figures.max, *std::max_element(all.begin(), all.end()));  // exact, not a bucket

  // Not the average of the runs' percentiles: the slow run dominates the fleet's p99.
  double averaged = 0;
  for (const RunSummary& run : fleet.runs()) averaged += Fleet::figuresOf(run).p99 / 3.0;
  // WS3 gives 238 of the 596 passes, so the slowest hundredth of the merged passes lies in its
  // upper tail. The average is pulled down by two faster runs: the medians alone average (900 +
  // 5000 + 20000) / 3, about 8633.
  EXPECT_GT(static_cast<double>(figures.p99), averaged * 1.2);

  EXPECT_EQ(figures.first, at(0.4));
  EXPECT_EQ(figures.last, at(61.2));
  // All passes over the fleet's whole span, 61.2 - 0.4 = 60.8 s, and not the sum of the runs' own
  // rates, whose spans differ.
  EXPECT_DOUBLE_EQ(figures.passesPerSecond, static_cast<double>(sum) / 60.8);
}

// As tav49 writes them: the end line falls inside the last, partial second, and after a
// signal the passes of that second are in passes_completed but in no interval. The span
// ends at the end line, and the passes are the end line's.
TEST(Fleet, TakesTheSpanAndThePassesOfAnEndedRunFromItsEndLine) {
  const struct {
    const char* what;
    std::string record;
    // In seconds, for at(). Without an end line it is the start of the latest interval plus one
    // second, 1 + 1 = 2 in the last case.
    double last;
    std::uint64_t passes;
    // Passes over the time from the start line to `last`: 6 / (2.4 - 0.4) = 3, 40 / 0.1 = 400, 10
    // / 2 = 5, and 5 / (2 - 0.5) = 10/3. An interval may begin before its run, at 0 for a start at
    // 0.4, and the span still counts from the start line.
    double perSecond;
  } cases[] = {
      {"a duration, its last second cut short",
       startLine("WS1", at(0.4)) + intervalLine("WS1", at(0), {900, 900}) +
           intervalLine("WS1", at(1), {900, 900, 900}) + intervalLine("WS1", at(2), {900}) +
           endLine("WS1", at(2.4), "duration", "", 0, 6),
       2.4, 6, 3},
      {"a count reached within the first second",
       startLine("WS1", at(0.2)) +
           intervalLine("WS1", at(0), std::vector<std::uint64_t>(40, 2000)) +
           endLine("WS1", at(0.3), "passes", "", 0, 40),
       0.3, 40, 400},
      {"a signal, 5 passes of its last second in no interval",
       startLine("WS1", at(0.5)) + intervalLine("WS1", at(0), {900, 900}) +
           intervalLine("WS1", at(1), {900, 900, 900}) +
           endLine("WS1", at(2.5), "signal", "SIGTERM", 143, 10),
       2.5, 10, 5},
      {"no end line yet: up to its latest interval's end",
       startLine("WS1", at(0.5)) + intervalLine("WS1", at(0), {900, 900}) +
           intervalLine("WS1", at(1), {900, 900, 900}),
       2, 5, 10.0 / 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same record as two files gives two runs of one span, so the fleet's passes and its rate
    // both double while its time does not.
    const Fleet fleet = fleetOf({c.record, c.record});
    const Figures run = Fleet::figuresOf(fleet.runs()[0]);
    EXPECT_EQ(run.last, at(c.last));
    EXPECT_EQ(run.passes, c.passes);
    EXPECT_NEAR(run.passesPerSecond, c.perSecond, 1e-9);
    EXPECT_EQ(fleet.fleetFigures().passes, 2 * c.passes);
    EXPECT_NEAR(fleet.fleetFigures().passesPerSecond, 2 * c.perSecond, 1e-9);
  }
}

TEST(Fleet, FindsTheLongestStallWhereverItIs) {
  const struct {
    const char* what;
    std::string record;
    // Seconds covered by no interval, each interval covering one second from its start. Between
    // intervals: second 1 ends at 2 and the next begins at 9, so 7. Before the trap: 21.5 - 2 =
    // 19.5. In the first case the end at 1.8 lies inside the last interval, which gives 0 and
    // nothing negative.
    double gap;
  } cases[] = {
      {"every second",
       startLine("WS1", at(0.5)) + intervalLine("WS1", at(0), {900}) +
           intervalLine("WS1", at(1), {900}) + endLine("WS1", at(1.8), "quit"),
       0},
      {"between intervals",
       startLine("WS1", at(0.5)) + intervalLine("WS1", at(1), {900}) +
           intervalLine("WS1", at(9), {900}) + intervalLine("WS1", at(11), {900}) +
           endLine("WS1", at(12.1), "quit"),
       7},
      {"before the first",
       startLine("WS1", at(0.5)) + intervalLine("WS1", at(4), {900}) +
           endLine("WS1", at(5), "quit"),
       3.5},
      {"before the trap",
       startLine("WS1", at(0.5)) + intervalLine("WS1", at(1), {900}) +
           endLine("WS1", at(21.5), "trap", "error 5: Input/output error (open WS1)", 1),
       19.5},
      {"no interval at all", startLine("WS1", at(0)) + endLine("WS1", at(2.5), "quit"), 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Fleet fleet = fleetOf({c.record});
    EXPECT_EQ(fleet.runs()[0].longestGap, static_cast<Micros>(c.gap * kMicrosPerSecond));
    // With one run the fleet's gap is that run's own, so the stalls before the first interval and
    // before the end count for the fleet too.
    EXPECT_EQ(fleet.fleetFigures().longestGap, fleet.runs()[0].longestGap);
  }
}

TEST(Fleet, TellsHowEachRunEndedAndSortsTheWorstFirst) {
  const std::string cause = "error 28: No space left on device (write WS13)";
  const Fleet fleet = fleetOf({
      startLine("FAST") + intervalLine("FAST", at(1), {500, 600}) + endLine("FAST", at(2), "quit"),
      startLine("SLOW") + intervalLine("SLOW", at(1), {9000, 9500}) +
          endLine("SLOW", at(2), "passes"),
      startLine("TRAP") + intervalLine("TRAP", at(1), {700}) +
          endLine("TRAP", at(2), "trap", cause, 1),
      startLine("MID") + intervalLine("MID", at(1), {3000}) + endLine("MID", at(2), "duration"),
      startLine("SIG") + intervalLine("SIG", at(1), {800}) +
          endLine("SIG", at(2), "signal", "SIGTERM", 143),
      startLine("GONE") + intervalLine("GONE", at(1), {800}) +
          endLine("GONE", at(2), "terminal", "terminal gone", 129),
      startLine("ON") + intervalLine("ON", at(1), {2000}),
  });
  std::vector<std::string> order;
  std::vector<std::string> endings;
  // worstFirst gives indexes into runs(), whose own order stays that of the records.
  for (const std::size_t i : fleet.worstFirst()) {
    order.push_back(fleet.runs()[i].start.workstation);
    endings.push_back(endingText(fleet.runs()[i]));
  }
  // GONE, SIG and TRAP lead although their passes take 700 to 800, far less than the 9500 of SLOW:
  // a bad ending outranks slowness. The others follow from slowest to fastest, and ON takes its
  // place among them though it is still running.
  EXPECT_THAT(order, ElementsAre("GONE", "SIG", "TRAP", "SLOW", "MID", "ON", "FAST"));
  EXPECT_THAT(endings, ElementsAre("terminal gone", "signal SIGTERM", "trap: " + cause, "count",
                                   "time", "running", "quit"));
  // The summary has an order of its own, with the ordinary endings first, unlike the rows above.
  EXPECT_EQ(endingsSummary(fleet),
            "1 quit, 1 count, 1 time, 1 trap, 1 signal, 1 terminal gone, 1 running");
}

TEST(Fleet, ARecordDatedFarFromTheRestTakesNothingOver) {
  // Micros{10} leads so that the product is worked out in that type; its 315,360,000,000,000
  // microseconds do not fit an int.
  const Micros years = Micros{10} * 365 * 86400 * kMicrosPerSecond;
  std::vector<std::string> records = {steadyRun("WS1", 20, 900), steadyRun("WS2", 20, 900),
                                      steadyRun("WS3", 20, 900)};
  // The figures without the far record, taken before it is added, are what the larger fleet has to
  // match.
  const Fleet together = fleetOf(records);
  records.push_back(startLine("FAR", at(0) + years) + intervalLine("FAR", at(1) + years, {100000}) +
                    endLine("FAR", at(2) + years, "duration"));
  const Fleet fleet = fleetOf(records);
  EXPECT_THAT(fleet.farFromTheRest(), ElementsAre(false, false, false, true));
  const Figures with = fleet.fleetFigures();
  const Figures without = together.fleetFigures();
  EXPECT_EQ(with.runs, 3u);
  EXPECT_EQ(with.passes, without.passes);
  EXPECT_EQ(with.passesPerSecond, without.passesPerSecond);
  EXPECT_EQ(with.p99, without.p99);
  // A far record must not move the latest interval either, or the fleet's newest moment would jump
  // ten years ahead.
  EXPECT_EQ(fleet.latestIntervalStart(), together.latestIntervalStart());
  EXPECT_THAT(fleetTable(fleet), HasSubstr("fleet (3)"));

  // Two records far apart, or runs on two days: none is the odd one out.
  EXPECT_THAT(fleetOf({records[0], records[3]}).farFromTheRest(), ElementsAre(false, false));
  // Two days in spite of the name. D2 and D3 then stand two against two with WS1 and WS2, so
  // neither pair is the exception.
  const Micros day = 2 * 86400 * kMicrosPerSecond;
  EXPECT_THAT(
      fleetOf({records[0], records[1], startLine("D2", at(0) + day), startLine("D3", at(5) + day)})
          .farFromTheRest(),
      ElementsAre(false, false, false, false));
}

TEST(Fleet, ForgetsTheRunsOfAFileMadeAgainAndKeepsTheOthersNumbers) {
  Fleet fleet;
  const StartLine start{.workstation = "A", .host = "h", .pid = 1, .time = at(0)};
  StartLine other = start;
  other.workstation = "B";
  const std::size_t a = fleet.startRun(start, "a.jsonl");
  const std::size_t b = fleet.startRun(other, "b.jsonl");
  fleet.forget("a.jsonl");
  RecordLineReader reader;
  // B has moved to the front of runs() by now, but the number startRun gave for it must still
  // reach it.
  fleet.interval(b, reader.read(withoutNewline(intervalLine("B", at(1), {900}))).interval);
  // An interval for a forgotten run has to vanish. If the number were taken as a plain index, this
  // one would land on B and the count below would be 2.
  fleet.interval(a, reader.read(withoutNewline(intervalLine("A", at(1), {900}))).interval);
  ASSERT_EQ(fleet.runs().size(), 1u);
  EXPECT_EQ(fleet.runs()[0].start.workstation, "B");
  EXPECT_EQ(fleet.runs()[0].passes, 1u);
}

}  // namespace
}  // namespace tav49
