// Which runs a report counts: each workstation's latest, or all; lost runs; the
// workstations expected and missing; the second reading that passes on the chosen runs.
#include "report/run_selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "record_builder.h"
#include "report/interval_csv.h"
#include "report/live_screen.h"
#include "report/plot_data.h"

namespace tav49 {
namespace {

using ::testing::ElementsAre;

// Reads one record as if it came from the file named by source and hands its runs to the sink. Any
// message the stream reports fails the calling test, so the records fed here must be well formed.
void feed(RecordSink& sink, const std::string& source, const std::string& record) {
  RecordStream stream(source, "4.9", sink, [](const std::string& m) { ADD_FAILURE() << m; });
  stream.feed(record);
  stream.finish();
}

// ws1.jsonl: two runs of WS6 (the later one of 10 s from 17:50:20); ws2.jsonl: WS7, silent
// since 17:50:02.
Fleet twoFiles() {
  Fleet fleet;
  const std::string first = startLine("WS6", at(0)) + intervalLine("WS6", at(1), {1000}) +
                            endLine("WS6", at(1.5), "duration");
  const std::string second = startLine("WS6", at(20)) + intervalLine("WS6", at(21), {1000}) +
                             endLine("WS6", at(30), "duration");
  // Both WS6 runs go in as one record under one source name, so the latest run has to be picked
  // within a file too.
  feed(fleet, "ws1.jsonl", first + second);
  feed(fleet, "ws2.jsonl", startLine("WS7", at(0)) + intervalLine("WS7", at(1), {2000}));
  return fleet;
}

std::vector<std::string> names(const Fleet& fleet) {
  std::vector<std::string> found;
  for (const RunSummary& run : fleet.runs()) found.push_back(run.start.workstation);
  return found;
}

TEST(RunSelection, TheLatestRunOfEachWorkstationUnlessAllAreAsked) {
  Fleet latest = twoFiles();
  // The choice changes the fleet itself: the earlier WS6 run is gone from runs() afterwards, and
  // only the returned value still tells of it.
  const ChosenRuns chosen = chooseRuns(latest, {}, 5 * kMicrosPerSecond);
  EXPECT_THAT(names(latest), ElementsAre("WS6", "WS7"));
  EXPECT_EQ(latest.runs()[0].start.time, at(20));
  EXPECT_EQ(Fleet::figuresOf(latest.runs()[0]).first, at(20));
  // Three interval lines of one pass each were fed; without the run from 17:50:00, one of WS6 and
  // one of WS7 remain.
  EXPECT_EQ(latest.fleetFigures().passes, 2u) << "the earlier run's pass is not counted";
  EXPECT_EQ(leftOutLine(chosen),
            "earlier runs left out (--all-runs counts them): WS6 (2026-12-23 17:50:00)");

  // A fresh fleet is needed, since the first choice already dropped a run from the other one.
  Fleet all = twoFiles();
  EXPECT_EQ(leftOutLine(chooseRuns(all, {.allRuns = true}, 5 * kMicrosPerSecond)), "");
  EXPECT_THAT(names(all), ElementsAre("WS6", "WS6", "WS7"));
}

// Lost once the fleet's newest line is more than the stall time later than its own.
TEST(RunSelection, ARunWithoutAnEndLineIsLostOnceTheFleetWentOnWithoutIt) {
  // The fleet's newest line is at 30 and WS7's last at 2, a gap of 28 s: more than 27, so lost,
  // but not more than 28, so still running.
  for (const auto& [stall, lost] : {std::pair{27, true}, std::pair{28, false}}) {
    Fleet fleet = twoFiles();
    chooseRuns(fleet, {}, stall * kMicrosPerSecond);  // WS7's last line at 2, WS6's at 30
    // Index 1 is WS7 only because the choice has removed the earlier WS6 run.
    EXPECT_EQ(fleet.runs()[1].ending(), lost ? Ending::kLost : Ending::kRunning) << stall;
    EXPECT_EQ(fleet.runs()[1].failed(), lost);
  }
}

TEST(RunSelection, TheExpectedWorkstationsWithoutARunAreMissing) {
  Fleet fleet = twoFiles();
  // Names match whatever their case, so ws6 finds WS6. ws9 differs from ws8 in that a file of its
  // name was read, matched without its folder and extension, yet gave no run.
  const ChosenRuns chosen = chooseRuns(
      fleet,
      {.expected = {"ws6", "WS7", "ws8", "ws9"}, .files = {"ws1.jsonl", "records/WS9.jsonl"}},
      5 * kMicrosPerSecond);
  ASSERT_EQ(chosen.missing.size(), 2u);
  EXPECT_EQ(chosen.missing[0].name, "ws8");
  EXPECT_EQ(missingText(chosen.missing[0]), "no record");
  EXPECT_EQ(chosen.missing[1].name, "ws9");
  EXPECT_EQ(missingText(chosen.missing[1]), "no start line");
  // Two reasons hold here: the missing names, and WS7, lost because 28 s is more than the 5 s
  // stall. The next test takes them apart.
  EXPECT_FALSE(ranClean(fleet, chosen));
}

TEST(RunSelection, RanCleanOnlyWhenEveryRunEndedWellAndNoneIsMissing) {
  Fleet fleet;
  feed(fleet, "a", startLine("A", at(0)) + endLine("A", at(2), "passes"));
  feed(fleet, "b", startLine("B", at(0)) + endLine("B", at(2), "quit"));
  // Copied before the first choice, so that both choices start from the same runs and differ only
  // in the expected names.
  Fleet copy = fleet;
  EXPECT_TRUE(ranClean(fleet, chooseRuns(fleet, {.expected = {"a", "b"}}, kMicrosPerSecond)));
  EXPECT_FALSE(ranClean(copy, chooseRuns(copy, {.expected = {"a", "c"}}, kMicrosPerSecond)));
  Fleet failed;
  // Nothing is expected here, so the trap ending alone makes the result false.
  feed(failed, "a", startLine("A", at(0)) + endLine("A", at(2), "trap", "error 5: x", 1));
  EXPECT_FALSE(ranClean(failed, chooseRuns(failed, {}, kMicrosPerSecond)));
}

// The second reading of the same files passes on the counted runs' lines alone.
TEST(RunSelection, TheSecondReadingPassesOnlyTheChosenRuns) {
  Fleet fleet = twoFiles();
  // The choice must come before the second reading, which is filtered by the runs left in the
  // fleet.
  chooseRuns(fleet, {}, 5 * kMicrosPerSecond);
  IntervalCsv csv;
  ChosenRunsOnly counted(fleet, csv);
  feed(counted, "ws1.jsonl",
       startLine("WS6", at(0)) + intervalLine("WS6", at(1), {1000}) +
           endLine("WS6", at(1.5), "duration") + startLine("WS6", at(20)) +
           intervalLine("WS6", at(21), {1000}) + endLine("WS6", at(30), "duration"));
  const std::string rows = csv.take();
  EXPECT_EQ(rows.find("17:50:01.000000Z"), std::string::npos) << rows;
  // Shows that the filter lets the chosen run through, as an empty output would pass the check
  // above.
  EXPECT_NE(rows.find("17:50:21.000000Z"), std::string::npos) << rows;
}

// The live view shows the expected workstations without a run first, in red.
TEST(RunSelection, TheLiveViewShowsTheMissingFirst) {
  Fleet fleet = twoFiles();
  LiveStatus status{at(31), ""};
  status.missing = missingWorkstations(fleet, {"ws6", "ws8", "WS7", "ws9"}, {"x/ws9.jsonl"});
  ASSERT_EQ(status.missing.size(), 2u);
  TextConsole console;
  drawLiveView(console, fleet, status);
  // Screen cells count from 1, in rows and columns alike.
  const auto row = [&](int r) {
    std::string text;
    for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(console.cell(r, c).ch);
    return text;
  };
  EXPECT_EQ(row(kLiveFirstRunRow).substr(0, 79),
            "ws8                 -         -         -         -         -  no record" +
                std::string(7, ' '));
  // The low four bits hold the text colour; the mask drops the background.
  EXPECT_EQ(console.cell(kLiveFirstRunRow, 1).attr & 0x0F, 12);  // light red
  EXPECT_THAT(row(kLiveFirstRunRow + 1), ::testing::HasSubstr("  no start line"));
  // Runs begin only below both missing rows.
  EXPECT_THAT(row(kLiveFirstRunRow + 2), ::testing::StartsWith("WS"));
}

// The plot's key names the missing first, with no line drawn, in the first panel only.
TEST(RunSelection, ThePlotKeyNamesTheMissingFirst) {
  Fleet fleet = twoFiles();
  PlotData data(at(0), at(31));
  feed(data, "ws2.jsonl", startLine("WS7", at(0)) + intervalLine("WS7", at(1), {2000}));
  data.finish();
  const std::string script =
      gnuplotScript(data, PlotFormat::kPng, {"ws8: no record", "it's: no start line"});
  // Plotting NaN draws nothing but still makes a key entry.
  const std::size_t first =
      script.find("plot NaN lw 2 dt 2 lc rgb '#cc0000' title 'ws8: no record'");
  ASSERT_NE(first, std::string::npos) << script;
  // An apostrophe would end gnuplot's single-quoted title, so it is replaced.
  EXPECT_NE(script.find("title 'it?s: no start line'"), std::string::npos) << script;
  EXPECT_LT(first, script.find("title 'WS7'"));
  std::size_t entries = 0;
  // Two missing names give two entries; repeated in a second panel they would give four.
  for (std::size_t at = script.find("NaN "); at != std::string::npos;
       at = script.find("NaN ", at + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, 2u) << "in the first panel's key only";
}

}  // namespace
}  // namespace tav49
