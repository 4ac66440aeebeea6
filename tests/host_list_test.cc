// pdsh's host-list form: ranges, leading zeros, several names, and lists refused.
#include "report/host_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"

namespace tav49 {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(HostList, ExpandsRangesInTheOrderWritten) {
  // With two ranges in one name, the rightmost runs fastest. A leading zero sets the width, so 08
  // is followed by 09 and 10. In the last case ws3 keeps its first position and its later repeats
  // are dropped, which leaves ws2 second.
  const struct {
    const char* list;
    std::vector<std::string> names;
  } cases[] = {
      {"ws1", {"ws1"}},
      {"ws[1-3]", {"ws1", "ws2", "ws3"}},
      {"ws[1-3,7],db1", {"ws1", "ws2", "ws3", "ws7", "db1"}},
      {"ws[08-10]", {"ws08", "ws09", "ws10"}},
      {"r[1-2]n[1-2]", {"r1n1", "r1n2", "r2n1", "r2n2"}},
      {"[1-2]x", {"1x", "2x"}},
      {"ws[3],ws3,ws[2-3]", {"ws3", "ws2"}},  // each once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(expandHostList(c.list), c.names);
  }
  // For a longer range, the size and the last name stand in for the full list.
  EXPECT_EQ(expandHostList("ws[1-40]").size(), 40u);
  EXPECT_EQ(expandHostList("ws[1-40]").back(), "ws40");
}

TEST(HostList, RefusesWhatIsNotAList) {
  const struct {
    const char* list;
    const char* why;
  } cases[] = {
      {"", "an empty name"},
      {"ws1,,ws2", "an empty name"},
      {"ws[1-3", "a \"[\" without its \"]\""},
      {"ws1-3]", "a \"]\" without its \"[\""},
      {"ws[3-1]", "range \"3-1\" runs backwards"},
      {"ws[a-c]", "\"a\" is not a number"},
      {"ws[1-]", "\"\" is not a number"},
      {"ws[]", "\"\" is not a number"},
      {"ws[1-9999999]", "too many names"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    try {
      expandHostList(c.list);
      // Reached only when the list was accepted without an exception, which would otherwise let
      // the case pass unnoticed.
      ADD_FAILURE() << "taken";
    } catch (const Failure& failure) {
      // Compares a part of the message, so wording around the reason may change freely.
      EXPECT_THAT(failure.what(), HasSubstr(c.why));
    }
  }
}

}  // namespace
}  // namespace tav49
