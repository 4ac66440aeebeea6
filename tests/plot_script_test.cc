// The plot as the operator reads it: the fleet's line beneath the workstations', dashed;
// ten colours told apart and a heat map beyond them; a failed run's end marked; the
// partial first and last seconds at their real pace; time labels that never repeat.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "record_builder.h"
#include "report/fleet.h"
#include "report/plot_data.h"

namespace tav49 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Reads the records twice, as the plot needs the fleet's whole span before it can bin anything.
// Any message from either reading fails the calling test.
PlotData plotOf(const std::vector<std::string>& records) {
  Fleet fleet;
  for (const std::string& record : records) {
    RecordStream stream("record", "4.9", fleet, [](const std::string& m) { ADD_FAILURE() << m; });
    stream.feed(record);
    stream.finish();
  }
  // The bins are laid out from the first and last moments the fleet found, so each record must
  // have been fed and finished above.
  PlotData data(fleet.fleetFigures().first, fleet.fleetFigures().last);
  for (const std::string& record : records) {
    RecordStream stream("record", "4.9", data, [](const std::string& m) { ADD_FAILURE() << m; });
    stream.feed(record);
    stream.finish();
  }
  data.finish();
  return data;
}

// A run with two equal passes in every second from 0 to `seconds` inclusive. It starts half a
// second into the first second and ends a quarter into the last, so both are partial. An ending
// other than "duration" also gets a cause and a 1 in place of the 0.
std::string runOf(const std::string& name, int seconds, std::uint64_t micros,
                  const std::string& ending = "duration") {
  std::string record = startLine(name, at(0.5));
  for (int s = 0; s <= seconds; ++s) record += intervalLine(name, at(s), {micros, micros});
  return record + endLine(name, at(seconds + 0.25), ending, ending == "duration" ? "" : "cause",
                          ending == "duration" ? 0 : 1);
}

TEST(PlotScript, DrawsTheFleetBeneathAndDashedAndNamesOneWorkstation) {
  const std::string script = gnuplotScript(plotOf({runOf("WS1", 5, 1000)}), PlotFormat::kSvg);
  EXPECT_THAT(script, HasSubstr("Tav49 fleet: 1 workstation, "));
  // gnuplot draws in the order of its plot command, so the line named first lies beneath the
  // others.
  const auto fleet = script.find("$fleet using 1:2 lw 2 dt 2");
  ASSERT_NE(fleet, std::string::npos);
  EXPECT_LT(fleet, script.find("$run0 using 1:3"));
  EXPECT_THAT(script, Not(HasSubstr("$failed")));
}

TEST(PlotScript, ScalesThePartialFirstAndLastSecondsByTheirLength) {
  // Two passes in each second: in the first half second and the last quarter, too.
  const PlotData data = plotOf({runOf("WS1", 3, 1000)});
  const std::string& rows = data.series()[0].rows;
  const std::string t0 = std::to_string(at(0) / kMicrosPerSecond);
  const std::string t3 = std::to_string(at(3) / kMicrosPerSecond);
  EXPECT_THAT(rows, HasSubstr(t0 + " 1.000 1.000 4.00\n"));  // 2 passes in 0.5 s
  EXPECT_THAT(rows, HasSubstr(t3 + " 1.000 1.000 8.00\n"));  // 2 passes in 0.25 s
  // A whole second between the partial ones: 2 passes in 1 s.
  EXPECT_THAT(rows, HasSubstr(" 2.00\n"));
}

TEST(PlotScript, MarksTheEndOfAFailedRun) {
  const std::string script = gnuplotScript(
      plotOf({runOf("WS1", 5, 1000), runOf("WS2", 3, 2000, "trap")}), PlotFormat::kPng);
  // The division drops the quarter second, so it is put back as text; 2.000 is the 2000 us pass
  // time in milliseconds.
  const std::string end = std::to_string(at(3.25) / kMicrosPerSecond) + ".250 2.000\n";
  EXPECT_THAT(script, HasSubstr("$failed << EOD\n" + end + "EOD\n"));
  EXPECT_THAT(script, HasSubstr("$failed using 1:2 with points"));
}

TEST(PlotScript, PicksTicsFromTheSpanSoNoLabelRepeats) {
  const struct {
    int seconds;
    const char* tics;
  } cases[] = {{3, "set xtics 1\nset format x '%H:%M:%S'"},
               {50, "set xtics 10\nset format x '%H:%M:%S'"},
               {600, "set xtics 120\nset format x '%H:%M'"},
               {86400, "set xtics 10800\nset format x '%m-%d %H:%M'"}};
  for (const auto& c : cases) {
    // The last interval begins one second before the end line, so the span is exactly c.seconds:
    // for 3, intervals at 0 and 2 and the end at 3.
    const std::string record = startLine("WS1", at(0)) + intervalLine("WS1", at(0), {1000}) +
                               intervalLine("WS1", at(c.seconds - 1), {1000}) +
                               endLine("WS1", at(c.seconds), "duration");
    // Each expected text runs over a line break, so the format must directly follow its tics.
    EXPECT_THAT(gnuplotScript(plotOf({record}), PlotFormat::kPng), HasSubstr(c.tics)) << c.seconds;
  }
}

TEST(PlotScript, TellsTenLinesApartAndShowsAHeatMapBeyond) {
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back(runOf("WS" + std::to_string(i), 3, 1000u * i));
  const std::string lines = gnuplotScript(plotOf(ten), PlotFormat::kPng);
  EXPECT_THAT(lines, Not(HasSubstr("with image")));
  std::set<std::string> colours;
  // Here `at` is a position in the script and hides the function of that name. The searched text
  // has its '#' at offset 8, so seven characters from there are one colour like #e00000. The set
  // counts a colour once however often it is drawn.
  for (std::size_t at = lines.find("lc rgb '#"); at != std::string::npos;
       at = lines.find("lc rgb '#", at + 1)) {
    colours.insert(lines.substr(at + 8, 7));
  }
  colours.erase("#000000");  // the fleet
  colours.erase("#e00000");  // the failed marker
  EXPECT_EQ(colours.size(), 10u);

  std::vector<std::string> eleven = ten;
  // At 50 ms against at most 10 ms for the others, this run is the slowest.
  eleven.push_back(runOf("WS11", 3, 50000));
  const std::string heat = gnuplotScript(plotOf(eleven), PlotFormat::kPng);
  EXPECT_THAT(heat, HasSubstr("set multiplot layout 4,1"));
  const auto image = heat.find("with image");
  ASSERT_NE(image, std::string::npos);
  EXPECT_LT(image, heat.find("$fleet using"));  // the first panel
  // The worst at the top: WS11 is row 0.
  EXPECT_THAT(heat, HasSubstr("set ytics ('WS11' 0, 'WS10' 1, "));
}

}  // namespace
}  // namespace tav49
