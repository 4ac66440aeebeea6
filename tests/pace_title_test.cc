// The title's pace: the passes that ended in the last whole second, changed once a second.
#include "app/pace_title.h"

#include <gtest/gtest.h>

namespace tav49 {
namespace {

TEST(PaceTitle, CountsThePassesOfTheLastSecondOncePerSecond) {
  const struct {
    const char* what;
    std::vector<std::int64_t> passEnds;  // the second each pass ended in
    std::vector<std::string> titles;     // after each pass
  } cases[] = {
      {"the name at the first pass", {100}, {"WS1"}},
      {"three in a second, shown in the next",
       {100, 101, 101, 101, 102},
       {"WS1", "WS1 1/s", "WS1 1/s", "WS1 1/s", "WS1 3/s"}},
      {"a pass longer than a second: none ended in the last second",
       {100, 101, 104},
       {"WS1", "WS1 1/s", "WS1 0/s"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextConsole console;
    PaceTitle title("WS1");
    std::vector<std::string> titles;
    std::vector<std::uint64_t> revisions;
    for (const std::int64_t second : c.passEnds) {
      title.passEnded(second, console);
      titles.push_back(console.title());
      revisions.push_back(console.revision());
    }
    EXPECT_EQ(titles, c.titles);
    // An unchanged title is no change of the console: no write for it.
    for (std::size_t i = 1; i < titles.size(); ++i) {
      EXPECT_EQ(revisions[i] == revisions[i - 1], titles[i] == titles[i - 1]) << i;
    }
  }
}

}  // namespace
}  // namespace tav49
