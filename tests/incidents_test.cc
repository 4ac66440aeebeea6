// The report's story from built records: the incidents in words (stalls, slow spells, the
// fleet slow together, failures), the order of the rows, the 80-column table and the CSV's
// empty seconds.
#include "report/incidents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "record_builder.h"
#include "report/display_text.h"
#include "report/interval_csv.h"
#include "report/narrow_table.h"
#include "report/run_ranking.h"

namespace tav49 {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Each record gets its own stream, but all of them fill one fleet, so the order of the records
// fixes the indexes into fleet.runs() that the ranking test relies on. A message from a stream is
// added as a test failure, so a badly built record shows up as such and not as a puzzling report.
Fleet keptFleet(const std::vector<std::string>& records) {
  Fleet fleet(true);
  for (const std::string& record : records) {
    RecordStream stream("record", "4.9", fleet, [](const std::string& m) { ADD_FAILURE() << m; });
    stream.feed(record);
    stream.finish();
  }
  return fleet;
}

// The pass times a workstation ends in second `s`; none: no interval for that second.
using Pace = std::function<std::vector<std::uint64_t>(int s)>;

// Builds one run's record: its start line at 0.4 s, an interval line for each second in which the
// pace gives passes, and its end 0.2 s after the last second is over. An empty second is left out,
// not written as zero, which is how the tests make a silence. With seconds = 30 and nothing after
// second 20, the last interval ends at 21.0 s and the run at 31.2 s: 10.2 s without a pass.
std::string runOf(const std::string& name, int seconds, const Pace& pace,
                  const std::string& ending = "duration", const std::string& cause = "") {
  std::string record = startLine(name, at(0.4));
  for (int s = 1; s <= seconds; ++s) {
    const std::vector<std::uint64_t> passes = pace(s);
    if (!passes.empty()) record += intervalLine(name, at(s), passes);
  }
  return record + endLine(name, at(seconds + 1.2), ending, cause, cause.empty() ? 0 : 1);
}

// The paces are chosen so that the passes about fill their second: 45 of 22 ms take 0.99 s, 5 of
// 200 ms take 1 s.
std::vector<std::uint64_t> many(int count, std::uint64_t micros) {
  return std::vector<std::uint64_t>(count, micros);
}

// Both ends count, so 80 to 119 is 40 seconds. The report gives the end of the last second
// instead, here 120 s after 17:50:00, which is 17:52:00.
bool within(int s, int from, int to) {
  return s >= from && s <= to;
}

// The story of the complaint: WS3's link is delayed for 22 s, WS1 stands still for 10 s
// in one pass of 11 s, and later the server makes all three slow for 40 s.
std::vector<std::string> theStory() {
  const auto slowServer = [](int s) { return within(s, 80, 119); };
  return {
      runOf("WS1", 150,
            [&](int s) -> std::vector<std::uint64_t> {
              // Seconds 51 to 60 have no interval at all. The long pass is counted in second 61,
              // where it ended, so the report has to link it to the silence before it.
              if (within(s, 51, 60)) return {};
              if (s == 61) {
                auto passes = many(20, 22000);
                passes.push_back(11'000'000);
                return passes;
              }
              return slowServer(s) ? many(5, 200000) : many(45, 22000);
            }),
      runOf("WS2", 150, [&](int s) { return slowServer(s) ? many(5, 200000) : many(45, 22000); }),
      runOf("WS3", 150,
            [&](int s) {
              // The two slow spells do not overlap: the first is WS3's alone, the second is shared
              // with the others and must not be told again as WS3's own.
              return within(s, 20, 41) ? many(5, 190000)
                     : slowServer(s)   ? many(5, 200000)
                                       : many(45, 22000);
            }),
  };
}

// The whole text is compared, so an extra incident fails too, such as one for each workstation
// during the shared slow spell. The 9x is 190 ms / 22 ms = 8.6, rounded. The stall lasts 10.0 s,
// the empty seconds, while the pass that caused it took 11.0 s.
TEST(Incidents, TellTheStoryOfTheRunWorstFirst) {
  const Fleet fleet = keptFleet(theStory());
  EXPECT_EQ(incidentList(findIncidents(fleet)),
            "Incidents, worst first:\n"
            "all 3 slow together 17:51:20-17:52:00: the server (p50 22 ms -> 200 ms)\n"
            "WS3  17:50:20-17:50:42  slow: p50 22 ms -> 190 ms (9x the fleet), 5.0 passes/s "
            "instead of 45\n"
            "WS1  17:50:51  stalled 10.0 s (one pass of 11.0 s)\n");
}

// The fleet's seconds are put in order by counting while they lie on one grid of whole
// seconds, and merged run by run when a clock stepped by a fraction takes some off it: the
// same story either way.
TEST(Incidents, TheSameWhetherTheSecondsLieOnOneGridOrNot) {
  std::vector<std::string> offGrid = theStory();
  // WS2's last ten seconds half a second later, as after a step of its clock.
  offGrid[1] = startLine("WS2", at(0.4));
  for (int s = 1; s <= 150; ++s) {
    // Seconds 141 to 150 start at 141.5 to 150.5. The step comes well after the slow spell ends at
    // second 119, and the half second it leaves open is too short to be told as a stall, so the
    // story must stay the same.
    offGrid[1] += intervalLine("WS2", at(s > 140 ? s + 0.5 : s),
                               within(s, 80, 119) ? many(5, 200000) : many(45, 22000));
  }
  offGrid[1] += endLine("WS2", at(151.8), "duration");
  const std::string story = incidentList(findIncidents(keptFleet(theStory())));
  // Without this check the comparison below would also hold if both fleets gave no incidents.
  EXPECT_THAT(story, HasSubstr("slow together"));
  EXPECT_EQ(incidentList(findIncidents(keptFleet(offGrid))), story);
}

// Each case sits on one side of a rule. The words of a single workstation's incident leave out its
// name and time, which the printed list puts in front; those of a shared spell carry their times
// themselves.
TEST(Incidents, FollowTheirRulesAtTheEdges) {
  const auto steady = [](int) { return many(45, 22000); };
  const struct {
    const char* what;
    std::vector<std::string> records;
    std::vector<std::string> words;  // of the incidents, worst first
  } cases[] = {
      {"nothing happened", {runOf("WS1", 30, steady), runOf("WS2", 30, steady)}, {}},
      {"slow for 2 s only is no spell",
       {runOf("WS1", 30,
              [](int s) { return within(s, 10, 11) ? many(5, 190000) : many(45, 22000); }),
        runOf("WS2", 30, steady), runOf("WS3", 30, steady)},
       {}},
      {"1.5 s passes end in two seconds of three: no stall",
       {runOf(
           "WS1", 30,
           [](int s) { return s % 3 == 0 ? std::vector<std::uint64_t>{} : many(1, 1'500'000); })},
       {}},
      {"held between passes (the shell, Ctrl-Z)",
       {runOf("WS1", 30,
              [](int s) {
                // Five empty seconds, then passes of 22 ms: none is long enough to have filled the
                // gap, so the stall is put between passes and not down to one long pass.
                return within(s, 10, 14) ? std::vector<std::uint64_t>{} : many(45, 22000);
              })},
       {"stalled 5.0 s (between passes: the next took 22 ms)"}},
      {"silent up to a signal",
       {runOf(
           "WS1", 30, [](int s) { return s > 20 ? std::vector<std::uint64_t>{} : many(45, 22000); },
           "signal", "SIGTERM")},
       {"failed: signal SIGTERM (after 10.2 s without a pass)"}},
      {"silent up to a quit",
       {runOf(
           "WS1", 30, [](int s) { return s > 20 ? std::vector<std::uint64_t>{} : many(45, 22000); },
           "quit")},
       {"stalled 10.2 s up to its end (quit)"}},
      {"a trap, told in full",
       {runOf("WS1", 5, steady, "trap", "error 28: No space left on device (write WS1)")},
       {"failed: trap: error 28: No space left on device (write WS1)"}},
      {"three of four slow together",
       {runOf("WS1", 30,
              [](int s) { return within(s, 10, 19) ? many(5, 200000) : many(45, 22000); }),
        runOf("WS2", 30,
              [](int s) { return within(s, 10, 19) ? many(5, 200000) : many(45, 22000); }),
        runOf("WS3", 30,
              [](int s) { return within(s, 10, 19) ? many(5, 200000) : many(45, 22000); }),
        runOf("WS4", 30, steady)},
       {"3 of 4 slow together 17:50:10-17:50:20: the server (p50 22 ms -> 200 ms)"}},
      {"one workstation alone is compared with nobody",
       {runOf("WS1", 30,
              [](int s) { return within(s, 10, 19) ? many(5, 200000) : many(45, 22000); })},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> words;
    for (const Incident& incident : findIncidents(keptFleet(c.records))) {
      words.push_back(incident.words);
    }
    // Compares the full list, in order; an empty one asserts that nothing was reported.
    EXPECT_EQ(words, c.words);
  }
}

TEST(Incidents, SayWhenThereWereNone) {
  EXPECT_EQ(incidentList({}), "No incidents: no run failed, stalled or was slow.\n");
}

// Milliseconds go on up to at least 9999 ms and seconds have taken over by 11 s, with one decimal.
// Long times stay in seconds: 250.0 s is not turned into minutes.
TEST(Incidents, DurationsInWords) {
  const struct {
    Micros micros;
    const char* words;
  } cases[] = {{450, "0.45 ms"},       {2300, "2.3 ms"},       {190000, "190 ms"},
               {9'999'000, "9999 ms"}, {11'000'000, "11.0 s"}, {250'000'000, "250.0 s"}};
  for (const auto& c : cases) EXPECT_EQ(durationWords(c.micros), c.words) << c.micros;
}

// FAILED has by far the fastest passes, 1 ms, and still comes first; STOPPED comes above HIGHER
// although its p99 is lower. Only the last two are left to be ordered by p99.
TEST(RunRanking, PutsFailuresThenStallsAboveAHigherP99) {
  const Fleet fleet = keptFleet({
      // p99 0.3 ms higher than STOPPED's, never stood still.
      runOf("HIGHER", 30, [](int) { return many(45, 22300); }),
      // Stopped for 10 s, otherwise a little faster.
      runOf(
          "STOPPED", 30,
          [](int s) { return within(s, 10, 19) ? std::vector<std::uint64_t>{} : many(45, 22000); }),
      runOf("LOW", 30, [](int) { return many(45, 21000); }),
      runOf(
          "FAILED", 30, [](int) { return many(45, 1000); }, "trap", "error 5: I/O error"),
  });
  std::vector<std::string> order;
  // worstFirst() gives indexes into runs(), which itself stays in the order the records were fed;
  // the checks on runs()[1] and runs()[0] below depend on that.
  for (const std::size_t i : fleet.worstFirst()) order.push_back(fleet.runs()[i].start.workstation);
  EXPECT_THAT(order, ElementsAre("FAILED", "STOPPED", "HIGHER", "LOW"));
  EXPECT_EQ(longestStall(fleet.runs()[1]), 10 * kMicrosPerSecond);
  // The 0.6 s between the start line and the first interval is not a stall.
  EXPECT_EQ(longestStall(fleet.runs()[0]), 0);
}

// A newline at the end of the text adds no empty line, so the number of lines is the number of
// rows.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(NarrowTable, ShowsTheFleetLastInSecondsPastTenAndFitsEightyColumns) {
  const Fleet fleet = keptFleet({
      runOf("WS1", 30,
            [](int s) -> std::vector<std::uint64_t> {
              if (within(s, 10, 19)) return {};
              // The 11 s pass ends here after ten empty seconds, which gives the gap of 10.0 s.
              if (s == 20) return {11'000'000, 1000};
              return many(4, 1000);
            }),
      runOf("WS2", 30, [](int) { return many(2, 4000); }),
  });
  EXPECT_EQ(fleetHeading(fleet),
            "Tav49 fleet: 2 workstations, 2026-12-23 17:50:00 to 17:50:31 UTC");
  // The rates are over the whole run, 0.4 s to 31.2 s: WS1 has 19 x 4 + 2 = 78 passes in 30.8 s,
  // so 2.5. Its p99 falls on the 11 s pass yet reads 10.9 s, as percentiles are approximate and
  // the maximum is exact. Among the fleet's 138 passes that one lies beyond the 99th percentile,
  // which is therefore 4 ms. WS2's gap of 0.6 s is the time from its start to its first interval.
  EXPECT_EQ(narrowTable(fleet),
            "workstation  passes/s  p50 ms  p99 ms  max ms  gap s  ending\n"
            "------------------------------------------------------------\n"
            "WS1               2.5   1.000  10.9 s  11.0 s   10.0  time\n"
            "WS2               1.9   4.000   4.000   4.000    0.6  time\n"
            "------------------------------------------------------------\n"
            "fleet (2)         4.5   1.000   4.000  11.0 s   10.0  2 time\n");
  EXPECT_EQ(narrowTable(Fleet{}), "");
  // The first 27 characters end with the comma, which shows the singular and leaves the times out.
  EXPECT_EQ(
      fleetHeading(keptFleet({runOf("WS1", 3, [](int) { return many(1, 1000); })})).substr(0, 27),
      "Tav49 fleet: 1 workstation,");
}

TEST(NarrowTable, CutsALongEndingAndALongNameToEightyColumns) {
  const std::string cause(120, 'x');
  const std::string name = "WORKSTATION-WITH-A-VERY-LONG-NAME-INDEED-" + std::string(40, 'n');
  const Fleet fleet = keptFleet({runOf(
                                     name, 5, [](int) { return many(1, 1000); }, "trap", cause),
                                 runOf("WS2", 5, [](int) { return many(1, 1000); })});
  const std::vector<std::string> lines = linesOf(narrowTable(fleet));
  ASSERT_EQ(lines.size(), 6u);
  // Width is counted in columns, not bytes: the ellipsis is three bytes in UTF-8 but takes one
  // column.
  for (const std::string& line : lines) EXPECT_LE(displayWidth(line), kNarrowWidth) << line;
  EXPECT_THAT(lines[2], HasSubstr("trap: xxx"));
  EXPECT_THAT(lines[2], ::testing::EndsWith("…"));
  // 15 letters, the three bytes of the ellipsis and a blank make 19 bytes, so the name is cut to
  // 16 columns.
  EXPECT_EQ(lines[2].substr(0, 19), "WORKSTATION-WIT… ");
  EXPECT_THAT(lines[5], HasSubstr("fleet (2)"));
  // The incidents give the ending in full.
  EXPECT_THAT(incidentList(findIncidents(fleet)), HasSubstr("failed: trap: " + cause));
}

TEST(IntervalCsv, WritesEverySecondOfARunZeroWhereNoPassEnded) {
  IntervalCsv csv;
  RecordStream stream("record", "4.9", csv, [](const std::string& m) { ADD_FAILURE() << m; });
  // Only seconds 1 and 4 have intervals. The first row is cut to the start at 0.4 s and the last
  // to the end at 5.2 s; seconds 2 and 3 must be filled in between.
  stream.feed(startLine("WS1", at(0.4)) + intervalLine("WS1", at(1), {1000}) +
              intervalLine("WS1", at(4), {1000}) + endLine("WS1", at(5.2), "quit"));
  stream.finish();
  const std::string pass = ",1,210,1.000,1.000,1.000,1.000,1.000,0.300,0.500,0.200";
  // Passes and file operations are 0, but the eight times are empty, since no pass was there to be
  // timed.
  const std::string none = ",0,0,,,,,,,,";
  EXPECT_THAT(
      linesOf(csv.take()),
      ElementsAre(
          "WS1,pc-WS1,1234,2026-12-23T17:50:00.400000Z,2026-12-23T17:50:01.000000Z" + none,
          "WS1,pc-WS1,1234,2026-12-23T17:50:01.000000Z,2026-12-23T17:50:02.000000Z" + pass,
          "WS1,pc-WS1,1234,2026-12-23T17:50:02.000000Z,2026-12-23T17:50:03.000000Z" + none,
          "WS1,pc-WS1,1234,2026-12-23T17:50:03.000000Z,2026-12-23T17:50:04.000000Z" + none,
          "WS1,pc-WS1,1234,2026-12-23T17:50:04.000000Z,2026-12-23T17:50:05.000000Z" + pass,
          "WS1,pc-WS1,1234,2026-12-23T17:50:05.000000Z,2026-12-23T17:50:05.200000Z" + none));
}

TEST(IntervalCsv, MakesOneRowOfAGapOfMoreThanADay) {
  IntervalCsv csv;
  RecordStream stream("record", "4.9", csv, [](const std::string& m) { ADD_FAILURE() << m; });
  // One row covers the three days and one the second with the pass. Filled in second by second,
  // the gap would take 259,200 rows.
  stream.feed(startLine("WS1", at(0)) + intervalLine("WS1", at(3 * 86400), {1000}));
  stream.finish();
  EXPECT_EQ(linesOf(csv.take()).size(), 2u);
}

}  // namespace
}  // namespace tav49
