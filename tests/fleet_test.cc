// The fleet's figures from records: sums, merged percentiles, stalls, endings, the order
// of the rows; the table, the CSV, the plot's data and the live view drawn from them.
#include "report/fleet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "record_lines.h"
#include "report/display_text.h"
#include "report/fleet_table.h"
#include "report/interval_csv.h"
#include "report/live_screen.h"
#include "report/plot_data.h"

namespace tav49 {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string withoutNewline(std::string line) {
  line.pop_back();
  return line;
}

void feed(RecordSink& sink, const std::vector<std::string>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    RecordStream stream("WS" + std::to_string(i + 1), "4.9", sink,
                        [](const std::string& m) { ADD_FAILURE() << m; });
    stream.feed(records[i]);
    stream.finish();
  }
}

Fleet fleetOf(const std::vector<std::string>& records) {
  Fleet fleet;
  feed(fleet, records);
  return fleet;
}

// A run of `seconds` intervals from second 1 on, passes drawn from a spread around `median`.
std::string steadyRun(const std::string& name, int seconds, std::uint64_t median,
                      std::vector<std::uint64_t>* all = nullptr, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::lognormal_distribution<double> spread(std::log(static_cast<double>(median)), 0.3);
  std::string record = startLine(name, at(0.4));
  for (int s = 1; s <= seconds; ++s) {
    std::vector<std::uint64_t> passes;
    for (int p = 0; p < 1 + s % 7; ++p)
      passes.push_back(static_cast<std::uint64_t>(spread(random)));
    if (all) all->insert(all->end(), passes.begin(), passes.end());
    record += intervalLine(name, at(s), passes);
  }
  return record + endLine(name, at(seconds + 1.2), "duration");
}

TEST(Fleet, SumsPassesAndTakesPercentilesFromTheMergedHistograms) {
  std::vector<std::uint64_t> all;
  const Fleet fleet =
      fleetOf({steadyRun("WS1", 50, 900, &all, 1), steadyRun("WS2", 40, 5000, &all, 2),
               steadyRun("WS3", 60, 20000, &all, 3)});
  ASSERT_EQ(fleet.runs().size(), 3u);
  std::uint64_t sum = 0;
  for (const RunSummary& run : fleet.runs()) sum += run.passes;
  const Figures figures = fleet.fleetFigures();
  EXPECT_EQ(figures.passes, sum);
  EXPECT_EQ(figures.passes, all.size());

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
  EXPECT_GT(static_cast<double>(figures.p99), averaged * 1.2);

  EXPECT_EQ(figures.first, at(0.4));
  EXPECT_EQ(figures.last, at(61.2));
  EXPECT_DOUBLE_EQ(figures.passesPerSecond, static_cast<double>(sum) / 60.8);
}

// As tav49 writes them: the end line falls inside the last, partial second, and after a
// signal the passes of that second are in passes_completed but in no interval. The span
// ends at the end line, and the passes are the end line's.
TEST(Fleet, TakesTheSpanAndThePassesOfAnEndedRunFromItsEndLine) {
  const struct {
    const char* what;
    std::string record;
    double last;
    std::uint64_t passes;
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
  for (const std::size_t i : fleet.worstFirst()) {
    order.push_back(fleet.runs()[i].start.workstation);
    endings.push_back(endingText(fleet.runs()[i]));
  }
  EXPECT_THAT(order, ElementsAre("GONE", "SIG", "TRAP", "SLOW", "MID", "ON", "FAST"));
  EXPECT_THAT(endings, ElementsAre("terminal gone", "signal SIGTERM", "trap: " + cause, "count",
                                   "time", "running", "quit"));
  EXPECT_EQ(endingsSummary(fleet),
            "1 quit, 1 count, 1 time, 1 trap, 1 signal, 1 terminal gone, 1 running");
}

TEST(FleetTable, ShowsARowPerRunWorstFirstAndTheFleet) {
  const Fleet fleet = fleetOf({
      startLine("WS1", at(0)) + intervalLine("WS1", at(0), {1000, 1000}) +
          intervalLine("WS1", at(1), {1000, 1000}) + endLine("WS1", at(2), "duration"),
      startLine("WS2", at(0)) + intervalLine("WS2", at(0), {4000}) +
          intervalLine("WS2", at(5), {4000}) + endLine("WS2", at(6), "duration"),
  });
  EXPECT_EQ(fleetTable(fleet),
            "workstation  first (UTC)          last (UTC)           passes  passes/s  file ops/s  "
            "p50 ms  p90 ms  p99 ms  p99.9 ms  max ms  gap s  ending\n"
            "-----------------------------------------------------------------------------------"
            "---------------------------------------------------------\n"
            "WS2          2026-12-23 17:50:00  2026-12-23 17:50:06       2       0.3        70.0   "
            "4.000   4.000   4.000     4.000   4.000    4.0  time\n"
            "WS1          2026-12-23 17:50:00  2026-12-23 17:50:02       4       2.0       420.0   "
            "1.000   1.000   1.000     1.000   1.000    0.0  time\n"
            "-----------------------------------------------------------------------------------"
            "---------------------------------------------------------\n"
            "fleet (2)    2026-12-23 17:50:00  2026-12-23 17:50:06       6       1.0       210.0   "
            "1.000   4.000   4.000     4.000   4.000    4.0  2 time\n");
  EXPECT_EQ(fleetTable(Fleet{}), "");
}

TEST(FleetTable, ShowsNoControlCharacterFromARecord) {
  const Fleet fleet = fleetOf({startLine("W\x1b[2J") + endLine("W\x1b[2J", at(1), "trap",
                                                               "bad\a \xC2\x9B"
                                                               "1m",
                                                               1)});
  const std::string table = fleetTable(fleet);
  EXPECT_THAT(table, HasSubstr("W?[2J"));
  EXPECT_THAT(table, HasSubstr("trap: bad? ?1m"));
  EXPECT_EQ(table.find('\x1b'), std::string::npos);
  EXPECT_EQ(table.find('\a'), std::string::npos);
}

TEST(DisplayText, ShowsInvisibleAndDirectionChangingCharactersAndMeasuresColumns) {
  const struct {
    const char* in;
    const char* shown;
    std::size_t columns;  // of the text shown
  } cases[] = {
      {"WS1", "WS1", 3},
      {"\xE6\xB8\xAC\xE8\xA9\xA6\xE6\xA9\x9F", "\xE6\xB8\xAC\xE8\xA9\xA6\xE6\xA9\x9F",
       6},                                              // 測試機
      {"e\xCC\x81t\xC3\xA9", "e\xCC\x81t\xC3\xA9", 3},  // a combining acute takes no column
      {"\xEF\xBC\xB7\xEF\xBC\xB3", "\xEF\xBC\xB7\xEF\xBC\xB3", 4},  // fullwidth WS
      {"WS1\xE2\x80\x8B", "WS1<U+200B>", 11},                       // zero-width space
      {"\xE2\x80\xAE"
       "1SW",
       "<U+202E>1SW", 11},  // right-to-left override
      {"a\xE2\x81\xA6"
       "b\xE2\x81\xA9",
       "a<U+2066>b<U+2069>", 18},            // isolates
      {"\xEF\xBB\xBFWS", "<U+FEFF>WS", 10},  // a byte order mark
      {"\xCC\x81WS", "<U+0301>WS", 10},      // a mark with nothing before it
      {"x\x1b]0;T\x07", "x?]0;T?", 7},
      {"\xC2\x9B"
       "2J\xFF",
       "?2J?", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(printableText(c.in), c.shown);
    EXPECT_EQ(displayWidth(printableText(c.in)), c.columns);
  }
  EXPECT_EQ(fittedText("ABCDEFGHIJKLMN", 12), "ABCDEFGHIJK\xE2\x80\xA6");
  EXPECT_EQ(fittedText("ABCDEFGHIJKL", 12), "ABCDEFGHIJKL");
  // Wide characters are cut whole: five of them fill ten columns, the sixth would not fit.
  EXPECT_EQ(fittedText("\xE6\xB8\xAC\xE6\xB8\xAC"
                       "\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC",
                       12),
            "\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC\xE2\x80\xA6");
}

TEST(FleetTable, AlignsColumnsByDisplayWidthAndCutsLongNames) {
  const std::string wide = "\xE6\xB8\xAC\xE8\xA9\xA6\xE6\xA9\x9F";  // 測試機
  const std::string huge(300'000, 'N');  // its start line holds it three times
  std::vector<std::string> records;
  for (const std::string& name :
       {std::string("WS1"), wide, std::string("e\xCC\x81"), std::string("WS1\xE2\x80\x8B"), huge}) {
    records.push_back(startLine(name) + intervalLine(name, at(1), {1000}) +
                      endLine(name, at(2), "duration"));
  }
  const std::string table = fleetTable(fleetOf(records));
  EXPECT_LT(table.size(), 4000u);
  EXPECT_THAT(table, HasSubstr("NNNNNNNNNNN\xE2\x80\xA6 "));
  EXPECT_THAT(table, HasSubstr("WS1<U+200B>"));
  // Every row's passes column ends in the same display column.
  std::vector<std::size_t> ends;
  std::size_t at = 0;
  while (at < table.size()) {
    const std::size_t end = table.find('\n', at);
    const std::string line = table.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("---") || line.starts_with("workstation") || line.starts_with("fleet"))
      continue;
    const std::size_t passes = line.find("       1 ");
    ASSERT_NE(passes, std::string::npos) << line;
    ends.push_back(displayWidth(line.substr(0, passes)));
  }
  ASSERT_EQ(ends.size(), 5u);
  for (const std::size_t end : ends) EXPECT_EQ(end, ends.front()) << table;
}

TEST(IntervalCsv, WritesARowPerRunAndSecond) {
  IntervalCsv csv;
  feed(csv, {startLine("WS1") + intervalLine("WS1", at(1), {812, 900, 1523}) +
                 intervalLine("WS1", at(2), {1000}) + endLine("WS1", at(3), "quit"),
             startLine("=cmd,\"x\"") + intervalLine("=cmd,\"x\"", at(1), {2000})});
  // The second workstation's name is =cmd,"x" (escaped in its record).
  EXPECT_EQ(std::string(IntervalCsv::kHeading),
            "workstation,host,pid,start,end,passes,file_ops,min_ms,p50_ms,p90_ms,p99_ms,max_ms,"
            "open_max_ms,write_max_ms,close_max_ms\n");
  // The first second of each, from its start line on, ended no pass.
  EXPECT_EQ(csv.take(),
            "WS1,pc-WS1,1234,2026-12-23T17:50:00.000000Z,2026-12-23T17:50:01.000000Z,0,0,,,,,,,,\n"
            "WS1,pc-WS1,1234,2026-12-23T17:50:01.000000Z,2026-12-23T17:50:02.000000Z,3,630,"
            "0.812,0.900,1.520,1.520,1.523,0.300,0.500,0.200\n"
            "WS1,pc-WS1,1234,2026-12-23T17:50:02.000000Z,2026-12-23T17:50:03.000000Z,1,210,"
            "1.000,1.000,1.000,1.000,1.000,0.300,0.500,0.200\n"
            "\"'=cmd,\"\"x\"\"\",\"pc-=cmd,\"\"x\"\"\",1234,2026-12-23T17:50:00.000000Z,"
            "2026-12-23T17:50:01.000000Z,0,0,,,,,,,,\n"
            "\"'=cmd,\"\"x\"\"\",\"pc-=cmd,\"\"x\"\"\",1234,2026-12-23T17:50:01.000000Z,"
            "2026-12-23T17:50:02.000000Z,1,210,2.000,2.000,2.000,2.000,2.000,0.300,0.500,0.200\n");
  EXPECT_EQ(csv.take(), "");
}

TEST(IntervalCsv, QuotesFieldsCleansControlsAndDisarmsFormulas) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"WS1", "WS1"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "two?lines"},
      // No control byte reaches the file: ESC, BEL, a C1 CSI, tab, CR.
      {"x\x1b]0;OWNED\x07y", "x?]0;OWNED?y"},
      {"a\xC2\x9B"
       "2Jb",
       "a?2Jb"},
      {"\t=1+1", "?=1+1"},
      {"\r\n=1",
       "?"
       "?=1"},
      {"WS1\xE2\x80\x8B", "WS1<U+200B>"},
      // A formula behind blanks, or in fullwidth signs, is a formula to a spreadsheet.
      {" =1+1", "' =1+1"},
      {"   @A1", "'   @A1"},
      {"\xEF\xBC\x9D"
       "1+1",
       "'\xEF\xBC\x9D"
       "1+1"},
      {"\xEF\xBC\x8B"
       "1",
       "'\xEF\xBC\x8B"
       "1"},
      {"   ", "   "},
      {"=1+1", "'=1+1"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"=a,b", "\"'=a,b\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(csvField(c.in), c.out) << c.in;
}

TEST(PlotData, BinsPerSecondOrWiderAndMergesTheFleetsBins) {
  const std::vector<std::string> records = {
      startLine("WS1", at(0)) + intervalLine("WS1", at(0), {1000, 1000}) +
          intervalLine("WS1", at(3), {2000}),
      startLine("WS2", at(0)) + intervalLine("WS2", at(0), {9000}) +
          intervalLine("WS2", at(1), {3000}),
  };
  const Fleet fleet = fleetOf(records);
  PlotData data(fleet.fleetFigures().first, fleet.fleetFigures().last);
  feed(data, records);
  data.finish();
  EXPECT_EQ(data.binWidth(), kMicrosPerSecond);
  ASSERT_EQ(data.series().size(), 2u);
  const std::string t0 = std::to_string(at(0) / kMicrosPerSecond);
  const std::string t1 = std::to_string(at(1) / kMicrosPerSecond);
  const std::string t2 = std::to_string(at(2) / kMicrosPerSecond);
  const std::string t3 = std::to_string(at(3) / kMicrosPerSecond);
  // A second without passes inside a run: no pass time, 0 passes per second.
  EXPECT_EQ(data.series()[0].rows, t0 + " 1.000 1.000 2.00\n" + t1 + " NaN NaN 0.00\n" + t2 +
                                       " NaN NaN 0.00\n" + t3 + " 2.000 2.000 1.00\n");
  // The fleet's p99 of each second, as the merged histogram's bucket; a gap where no
  // workstation ended a pass.
  const std::string t4 = std::to_string(at(4) / kMicrosPerSecond);
  EXPECT_EQ(data.fleetRows(),
            t0 + " 8.960\n" + t1 + " 2.992\n" + t2 + " NaN\n" + t3 + " 2.000\n" + t4 + " NaN\n");

  // An end line on the very microsecond its last second begins: that second is binned.
  const std::vector<std::string> onTheSecond = {
      startLine("WS1", at(0.5)) + intervalLine("WS1", at(0), {1000}) +
      intervalLine("WS1", at(2), {1000}) + endLine("WS1", at(2), "duration", "", 0, 2)};
  const Fleet ended = fleetOf(onTheSecond);
  PlotData edge(ended.fleetFigures().first, ended.fleetFigures().last);
  feed(edge, onTheSecond);
  edge.finish();
  EXPECT_EQ(edge.fleetRows(), t0 + " 1.000\n" + t1 + " NaN\n" + t2 + " 1.000\n");

  // A day of a fleet fits in kMaxBins bins.
  PlotData day(at(0), at(86400));
  EXPECT_EQ(day.binWidth(), 58 * kMicrosPerSecond);
}

TEST(PlotData, ScriptDrawsWhatGnuplotCanOnEveryShapeOfRecord) {
  // WS1's passes all took 0 us; WS2 has a start line only; the fleet spans 3 seconds.
  const std::vector<std::string> records = {
      startLine("WS1", at(0)) + intervalLine("WS1", at(0), {0, 0}) +
          intervalLine("WS1", at(2), {0}),
      startLine("WS2", at(0.5)),
  };
  const Fleet fleet = fleetOf(records);
  PlotData data(fleet.fleetFigures().first, fleet.fleetFigures().last);
  feed(data, records);
  data.finish();
  const std::string t0 = std::to_string(at(0) / kMicrosPerSecond);
  // A log scale has no 0: a pass under 1 us is drawn at 1 us.
  EXPECT_THAT(data.series()[0].rows, HasSubstr(t0 + " 0.001 0.001 2.00\n"));
  EXPECT_EQ(data.series()[1].rows, "");
  const std::string script = gnuplotScript(data, PlotFormat::kSvg);
  EXPECT_THAT(script, HasSubstr("$run0 << EOD"));
  EXPECT_THAT(script, Not(HasSubstr("$run1")));  // nothing to draw: no "no valid points"
  EXPECT_THAT(script, HasSubstr("1 workstation, "));
  // Labels a whole second apart or more: none repeats on a short run.
  EXPECT_THAT(script, HasSubstr("set xtics 1\n"));
  PlotData day(at(0), at(86400));
  day.finish();
  EXPECT_THAT(gnuplotScript(day, PlotFormat::kSvg), HasSubstr("set xtics 10800\n"));
}

TEST(PlotData, ScriptNamesNoFileAndQuotesNoNameItCannotHold) {
  const std::vector<std::string> records = {
      startLine("it's") + intervalLine("it's", at(1), {1000}),
      startLine("a\\b\x1b") + intervalLine("a\\b\x1b", at(1), {5000}),
  };
  const Fleet fleet = fleetOf(records);
  PlotData data(fleet.fleetFigures().first, fleet.fleetFigures().last);
  feed(data, records);
  data.finish();
  const std::string png = gnuplotScript(data, PlotFormat::kPng);
  EXPECT_THAT(png, HasSubstr("set terminal pngcairo size 1600,1200"));
  EXPECT_THAT(png, HasSubstr("title 'it?s'"));
  EXPECT_THAT(png, HasSubstr("title 'a?b?'"));
  EXPECT_EQ(png.find("set output"), std::string::npos);  // the image goes to standard output
  EXPECT_EQ(png.find('\x1b'), std::string::npos);
  // The worst first in the key: the slower run comes before the faster one.
  EXPECT_LT(png.find("title 'a?b?'"), png.find("title 'it?s'"));
  EXPECT_THAT(gnuplotScript(data, PlotFormat::kSvg), HasSubstr("set terminal svg size 1600,1200"));
}

TEST(LiveScreen, ShowsStalledRunsFirstInRedWithTheirSecondsCounting) {
  Fleet fleet = fleetOf({
      startLine("OK", at(0)) + intervalLine("OK", at(8), {1000}) +
          intervalLine("OK", at(9), {1200}),
      startLine("SLOW", at(0)) + intervalLine("SLOW", at(8), {30000}) +
          intervalLine("SLOW", at(9), {40000}),
      startLine("STUCK", at(0)) + intervalLine("STUCK", at(1), {1500}),
      startLine("DONE", at(0)) + intervalLine("DONE", at(1), {1000}) +
          endLine("DONE", at(2), "quit"),
  });
  TextConsole console;
  drawLiveView(console, fleet, {at(10.5), ""});
  const auto row = [&](int r) {
    std::string text;
    for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(console.cell(r, c).ch);
    return text;
  };
  EXPECT_THAT(row(1), HasSubstr("Tav49 fleet  4 workstations, 1 stalled, 1 ended"));
  EXPECT_THAT(row(1), HasSubstr("17:50:10 UTC"));
  // The fleet's second: 17:50:08, the one before the latest any record reached.
  EXPECT_EQ(row(4).substr(0, 79),
            "fleet 1 s           2     1.000    29.952    30.000            second 17:50:08 ");
  EXPECT_THAT(row(7), HasSubstr("STUCK"));
  EXPECT_THAT(row(7), HasSubstr("8 s  STALLED"));
  EXPECT_EQ(console.cell(7, 1).attr & 0x0F, 12);  // light red
  EXPECT_THAT(row(8), HasSubstr("SLOW"));
  EXPECT_THAT(row(9), HasSubstr("OK"));
  EXPECT_THAT(row(9), HasSubstr("running"));
  EXPECT_EQ(console.cell(9, 1).attr & 0x0F, 7);
  EXPECT_THAT(row(10), HasSubstr("ended: quit"));
  EXPECT_THAT(row(25), HasSubstr("q quits"));

  // Seconds later the stall counts on; a line seen arriving ends it.
  drawLiveView(console, fleet, {at(14.5), ""});
  EXPECT_THAT(row(7), HasSubstr("12 s  STALLED"));
  fleet.run(2).seenAt = at(14);
  drawLiveView(console, fleet, {at(14.5), ""});
  EXPECT_THAT(row(8), HasSubstr("STUCK"));
  EXPECT_THAT(row(8), HasSubstr("0 s  running"));
}

TEST(LiveScreen, AnEndedRunShowsItsLastWholeSecondNotThePartOneItEndedIn) {
  const Fleet fleet = fleetOf({
      startLine("TWO", at(0)) + intervalLine("TWO", at(1), {1000, 1000, 1000}) +
          intervalLine("TWO", at(2), {5000}) + endLine("TWO", at(2.1), "duration"),
      startLine("ONE", at(0)) + intervalLine("ONE", at(1), {1000}) +
          endLine("ONE", at(1.1), "duration"),
  });
  TextConsole console;
  drawLiveView(console, fleet, {at(3), ""});
  const auto rowOf = [&](const std::string& name) {
    for (int r = kLiveFirstRunRow; r <= kLiveLastRunRow; ++r) {
      std::string text;
      for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(console.cell(r, c).ch);
      if (text.starts_with(name + " ")) return text;
    }
    return std::string();
  };
  EXPECT_THAT(rowOf("TWO"), StartsWith("TWO                 3     1.000     1.000     1.000"));
  EXPECT_THAT(rowOf("ONE"), StartsWith("ONE                 -     0.000     0.000     0.000"));
}

TEST(Fleet, ARecordDatedFarFromTheRestTakesNothingOver) {
  const Micros years = Micros{10} * 365 * 86400 * kMicrosPerSecond;
  std::vector<std::string> records = {steadyRun("WS1", 20, 900), steadyRun("WS2", 20, 900),
                                      steadyRun("WS3", 20, 900)};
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
  EXPECT_EQ(fleet.latestIntervalStart(), together.latestIntervalStart());
  EXPECT_THAT(fleetTable(fleet), HasSubstr("fleet (3)"));

  // Two records far apart, or runs on two days: none is the odd one out.
  EXPECT_THAT(fleetOf({records[0], records[3]}).farFromTheRest(), ElementsAre(false, false));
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
  fleet.interval(b, reader.read(withoutNewline(intervalLine("B", at(1), {900}))).interval);
  fleet.interval(a, reader.read(withoutNewline(intervalLine("A", at(1), {900}))).interval);
  ASSERT_EQ(fleet.runs().size(), 1u);
  EXPECT_EQ(fleet.runs()[0].start.workstation, "B");
  EXPECT_EQ(fleet.runs()[0].passes, 1u);
}

TEST(LiveScreen, ShowsTheWorstWhenThereAreMoreRunsThanRows) {
  std::vector<std::string> records;
  for (int i = 1; i <= 30; ++i) {
    const std::string name = "WS" + std::to_string(i);
    records.push_back(startLine(name, at(0)) + intervalLine(name, at(9), {1000u * i}));
  }
  const Fleet fleet = fleetOf(records);
  TextConsole console;
  drawLiveView(console, fleet, {at(10.5), ""});
  const auto row = [&](int r) {
    std::string text;
    for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(console.cell(r, c).ch);
    return text;
  };
  EXPECT_EQ(row(kLiveFirstRunRow).substr(0, 5), "WS30 ");
  EXPECT_EQ(row(kLiveLastRunRow).substr(0, 5), "WS14 ");
  EXPECT_THAT(row(24), HasSubstr("13 more not shown; the worst are shown first"));
}

TEST(LiveScreen, Cp437TextShowsWhatTheConsoleCanAndNoControlCode) {
  EXPECT_EQ(cp437Text("WS1"), "WS1");
  EXPECT_EQ(cp437Text("\xC3\xA9t\xC3\xA9"), "\x82t\x82");  // été
  EXPECT_EQ(cp437Text("\xE2\x98\xBA"), "?");               // U+263A is CP437 byte 01
  EXPECT_EQ(cp437Text("a\x1b[1m"), "a?[1m");
  EXPECT_EQ(cp437Text("\xE4\xB8\xAD"), "?");  // no CP437 glyph
}

}  // namespace
}  // namespace tav49
