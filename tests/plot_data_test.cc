// The plot's data, binned per second or wider with the fleet's bins merged, and the gnuplot
// script it makes on every shape of record.
#include "report/plot_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fleet_builder.h"
#include "record_builder.h"

namespace tav49 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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

}  // namespace
}  // namespace tav49
