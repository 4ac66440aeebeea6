// The live view's rows as the operator reads them: a long pass in seconds, a stalled run
// without its stale figures, a workstation far below the fleet's pace marked slow.
#include "report/live_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "record_lines.h"

namespace tav49 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(LiveRows, ShowLongPassesInSecondsBlankAStalledRunAndMarkTheSlowOne) {
  Fleet fleet;
  const auto add = [&](const std::string& name, const std::string& record) {
    RecordStream stream(name, "4.9", fleet, [](const std::string& m) { ADD_FAILURE() << m; });
    stream.feed(record);
  };
  add("FAST", startLine("FAST", at(0)) +
                  intervalLine("FAST", at(9), std::vector<std::uint64_t>(45, 20000)));
  add("EVEN", startLine("EVEN", at(0)) +
                  intervalLine("EVEN", at(9), std::vector<std::uint64_t>(40, 22000)));
  add("CRAWL", startLine("CRAWL", at(0)) +
                   intervalLine("CRAWL", at(9), std::vector<std::uint64_t>(5, 190000)));
  add("LONG",
      startLine("LONG", at(0)) + intervalLine("LONG", at(9), {149'946'368, 150'000'000, 249'856}));
  add("STUCK", startLine("STUCK", at(0)) + intervalLine("STUCK", at(1), {1500}));
  LineScreen console(25, 80);
  drawLiveView(console, fleet, {at(10.5), ""});
  const auto rowOf = [&](const std::string& name) {
    for (int r = kLiveFirstRunRow; r <= kLiveLastRunRow; ++r) {
      const std::string text = console.line(r).text;
      if (text.rfind(name + " ", 0) == 0) return std::make_pair(r, text);
    }
    ADD_FAILURE() << name << " has no row";
    return std::make_pair(0, std::string());
  };

  const auto [stuckRow, stuck] = rowOf("STUCK");
  EXPECT_EQ(stuck.substr(12, 39), std::string(39, ' ')) << stuck;
  EXPECT_THAT(stuck, HasSubstr("8 s  STALLED"));

  const auto [longRow, longPass] = rowOf("LONG");
  EXPECT_EQ(longPass.substr(12, 39), "        3   149.9 s   149.9 s   150.0 s") << longPass;

  const auto [crawlRow, crawl] = rowOf("CRAWL");
  EXPECT_THAT(crawl, HasSubstr("running, slow"));
  EXPECT_EQ(console.line(crawlRow).attr & 0x0F, 14);  // yellow
  EXPECT_THAT(rowOf("FAST").second, Not(HasSubstr("slow")));
  EXPECT_THAT(rowOf("EVEN").second, Not(HasSubstr("slow")));
}

}  // namespace
}  // namespace tav49
