// The fleet's figures asked for as lines arrive, as the live view asks every second, against
// those of a fleet given the same lines and asked once (every run merged anew): runs far
// from the rest and runs that become or stop being so, a file made again, runs dropped or
// taken in, runs ended or lost.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "record_builder.h"
#include "report/fleet.h"
#include "report/record_line.h"
#include "report/run_selection.h"

namespace tav49 {
namespace {

// The cases put the far run three of these days out, at second 259200, against runs that lie
// within the first seconds.
constexpr double kDaySeconds = 86400;

// What happens to a fleet: `apply` does it; after each step the figures are compared.
struct Step {
  std::string what;
  // Must give the same result on each call, since one step is applied to the live fleet and again
  // to each fresh fleet of this and the later rounds. So the lambdas capture by value and build
  // their readers and fleets inside.
  std::function<void(Fleet&)> apply;
};

// Without a source the file is named after the workstation, so two starts of A share A.jsonl. A
// case that forgets a file names it explicitly.
Step start(const std::string& name, double seconds, const std::string& source = "") {
  return {"start " + name, [=](Fleet& fleet) {
            StartLine line{.workstation = name, .host = "pc", .pid = 1, .time = at(seconds)};
            // The number startRun returns is dropped; the steps of a case count the starts
            // themselves, from 0.
            fleet.startRun(line, source.empty() ? name + ".jsonl" : source);
          }};
}

// An interval of the run numbered `id` (in the order startRun gave them).
Step second(std::size_t id, double seconds, const std::vector<std::uint64_t>& passes) {
  return {"interval of run " + std::to_string(id) + " at " + std::to_string(seconds),
          [=](Fleet& fleet) {
            // The interval goes through the text of a record line and the reader, as in a real
            // record. The line says X for whichever run it is meant; the run is picked by id.
            RecordLineReader reader;
            fleet.interval(
                id, reader.read(withoutNewline(intervalLine("X", at(seconds), passes))).interval);
          }};
}

Step ending(std::size_t id, double seconds) {
  return {"end of run " + std::to_string(id), [=](Fleet& fleet) {
            // The 7 is fixed and need not match the intervals: run 0 of the first case has 3
            // passes in its intervals when it ends, so the end line changes its count.
            fleet.end(id,
                      EndLine{.time = at(seconds), .ending = Ending::kQuit, .passesCompleted = 7});
          }};
}

Step forget(const std::string& source) {
  return {"forget " + source, [=](Fleet& fleet) { fleet.forget(source); }};
}

Step chosen(Micros stalledAfter) {
  return {"runs chosen, the silent ones lost",
          [=](Fleet& fleet) { chooseRuns(fleet, RunChoice{.allRuns = false}, stalledAfter); }};
}

Step taken(const std::vector<Step>& steps) {
  return {"another fleet taken in", [=](Fleet& fleet) {
            // Built anew on each call because append is given it by move. Its steps number its own
            // runs from 0, so the second(0, 5, ...) inside the last case is for C, not for A.
            Fleet other;
            for (const Step& step : steps) step.apply(other);
            fleet.append(std::move(other));
          }};
}

void expectSame(const Figures& kept, const Figures& anew) {
  EXPECT_EQ(kept.runs, anew.runs);
  EXPECT_EQ(kept.first, anew.first);
  EXPECT_EQ(kept.last, anew.last);
  EXPECT_EQ(kept.passes, anew.passes);
  // The rate is a double yet is compared exactly: figures kept over many lines may not drift from
  // the fresh ones even by rounding.
  EXPECT_EQ(kept.passesPerSecond, anew.passesPerSecond);
  EXPECT_EQ(kept.p50, anew.p50);
  EXPECT_EQ(kept.p90, anew.p90);
  EXPECT_EQ(kept.p99, anew.p99);
  EXPECT_EQ(kept.p999, anew.p999);
  EXPECT_EQ(kept.max, anew.max);
  EXPECT_EQ(kept.longestGap, anew.longestGap);
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  // One entry for each run still in the fleet, in the order of runs(). A forgotten or dropped run
  // has none: the b.jsonl case starts three runs and lists two.
  std::vector<bool> farAtTheEnd;
};

TEST(FleetFigures, KeptAsLinesArriveTheyAreThoseOfEveryRunMergedAnew) {
  const double day = kDaySeconds;
  // In the second case F starts on day 3, far from A and B, until A's interval at day 2.5 brings
  // A's span within half a day of it. In the third, A and F alone are two runs of which neither is
  // the odd one; B starting at 0.2 leaves F far from both.
  const std::vector<Case> cases = {
      {"runs counted as they arrive",
       {start("A", 0), second(0, 1, {900, 950}), start("B", 0.5), second(1, 1, {30000}),
        second(0, 2, {880}), start("C", 3), second(2, 4, {5000, 5100, 70000}), ending(0, 2.5),
        second(1, 2, {31000, 800})},
       {false, false, false}},
      {"a run far from the rest, then no longer: another run's span reaches it",
       {start("A", 0), start("B", 0), second(0, 1, {900}), second(1, 1, {1000}),
        start("F", 3 * day), second(2, 3 * day + 1, {400000}), second(0, 2.5 * day, {920}),
        second(2, 3 * day + 2, {410000})},
       {false, false, false}},
      {"a run that becomes far from the rest when others start together",
       {start("A", 0), second(0, 1, {900}), start("F", 3 * day), second(1, 3 * day + 1, {400000}),
        start("B", 0.2), second(2, 1, {1000}), second(1, 3 * day + 2, {420000}),
        second(0, 2, {910})},
       {false, true, false}},
      {"a file made again: its runs gone, read anew",
       {start("A", 0), start("B", 0, "b.jsonl"), second(0, 1, {900}), second(1, 1, {60000}),
        forget("b.jsonl"), second(1, 2, {61000}), start("B", 5, "b.jsonl"), second(2, 6, {700}),
        second(0, 2, {910})},
       {false, false}},
      {"the far run's file made again",
       {start("A", 0), start("B", 0), second(0, 1, {900}), second(1, 1, {1000}),
        start("F", 3 * day, "f.jsonl"), second(2, 3 * day + 1, {400000}), forget("f.jsonl"),
        start("F", 1, "f.jsonl"), second(3, 2, {450000})},
       {false, false, false}},
      {"runs chosen (earlier ones dropped, silent ones lost) and another fleet taken in",
       {start("A", 0), second(0, 1, {900}), start("A", 10), second(1, 11, {2000}), start("B", 0),
        second(2, 1, {3000}), second(2, 30, {3100}), chosen(5 * kMicrosPerSecond),
        second(1, 12, {2100}), second(0, 2, {999999}),
        taken({start("C", 4), second(0, 5, {6000}), start("D", 3 * day)}), second(3, 6, {6100})},
       {false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fleet live;
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      SCOPED_TRACE(c.steps[k].what);
      c.steps[k].apply(live);
      Fleet anew;
      // Replays steps 0 to k, so a case of 8 steps applies 36 to fresh fleets and 8 to the live
      // one.
      for (std::size_t j = 0; j <= k; ++j) c.steps[j].apply(anew);
      expectSame(live.fleetFigures(), anew.fleetFigures());
      EXPECT_EQ(live.farFromTheRest(), anew.farFromTheRest());
      EXPECT_EQ(live.latestIntervalStart(), anew.latestIntervalStart());
    }
    // Both fleets run the same code and could agree on a wrong answer, so the final state is also
    // held against values written by hand.
    EXPECT_EQ(live.farFromTheRest(), c.farAtTheEnd);
  }
}

}  // namespace
}  // namespace tav49
