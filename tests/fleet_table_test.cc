// The fleet's table as the operator reads it: a row per run, worst first, and the fleet;
// columns aligned by display width; nothing a record holds drives the terminal.
#include "report/fleet_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fleet_builder.h"
#include "record_builder.h"
#include "report/display_text.h"

namespace tav49 {
namespace {

using ::testing::HasSubstr;

TEST(FleetTable, ShowsARowPerRunWorstFirstAndTheFleet) {
  // WS1 is given first but its row comes second, as its passes take 1 ms against the 4 ms of WS2.
  const Fleet fleet = fleetOf({
      startLine("WS1", at(0)) + intervalLine("WS1", at(0), {1000, 1000}) +
          intervalLine("WS1", at(1), {1000, 1000}) + endLine("WS1", at(2), "duration"),
      startLine("WS2", at(0)) + intervalLine("WS2", at(0), {4000}) +
          intervalLine("WS2", at(5), {4000}) + endLine("WS2", at(6), "duration"),
  });
  // WS2 has 2 passes in 6 s, shown as 0.3, and its 70.0 file operations come from the unrounded
  // rate times 210. The fleet has 6 passes in the same 6 s, so 1.0 and not the sum of the rows.
  // The gap of 4.0 runs from second 1, where the first interval of WS2 ends, to second 5.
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
  // The name holds the escape sequence that clears a screen; the cause holds a bell and U+009B,
  // which alone can open such a sequence. The literal is split after \x9B because the 1 would
  // otherwise be read as another hex digit.
  const Fleet fleet = fleetOf({startLine("W\x1b[2J") + endLine("W\x1b[2J", at(1), "trap",
                                                               "bad\a \xC2\x9B"
                                                               "1m",
                                                               1)});
  const std::string table = fleetTable(fleet);
  EXPECT_THAT(table, HasSubstr("W?[2J"));
  // The two bytes of U+009B become one question mark, so replacing goes by character and not by
  // byte.
  EXPECT_THAT(table, HasSubstr("trap: bad? ?1m"));
  EXPECT_EQ(table.find('\x1b'), std::string::npos);
  EXPECT_EQ(table.find('\a'), std::string::npos);
}

TEST(FleetTable, AlignsColumnsByDisplayWidthAndCutsLongNames) {
  // Nine bytes, three characters, six columns: padding by bytes or by characters would shift this
  // row.
  const std::string wide = "\xE6\xB8\xAC\xE8\xA9\xA6\xE6\xA9\x9F";  // 測試機
  const std::string huge(300'000, 'N');  // its start line holds it three times
  std::vector<std::string> records;
  for (const std::string& name :
       {std::string("WS1"), wide, std::string("e\xCC\x81"), std::string("WS1\xE2\x80\x8B"), huge}) {
    records.push_back(startLine(name) + intervalLine(name, at(1), {1000}) +
                      endLine(name, at(2), "duration"));
  }
  const std::string table = fleetTable(fleetOf(records));
  // The name has to be cut before the column width is taken from it, or each row would be padded
  // to 300,000 columns.
  EXPECT_LT(table.size(), 4000u);
  EXPECT_THAT(table, HasSubstr("NNNNNNNNNNN\xE2\x80\xA6 "));
  // The zero-width space is spelled out, so this name cannot be taken for the plain WS1 in another
  // row.
  EXPECT_THAT(table, HasSubstr("WS1<U+200B>"));
  // Every row's passes column ends in the same display column.
  std::vector<std::size_t> ends;
  // Hides the at() helper from here to the end of the test, so times have to be made above this
  // line.
  std::size_t at = 0;
  while (at < table.size()) {
    const std::size_t end = table.find('\n', at);
    const std::string line = table.substr(at, end - at);
    at = end + 1;
    // Only run rows are measured; the fleet row shows 5 passes and would not match the search
    // below.
    if (line.starts_with("---") || line.starts_with("workstation") || line.starts_with("fleet"))
      continue;
    const std::size_t passes = line.find("       1 ");
    ASSERT_NE(passes, std::string::npos) << line;
    // Measured in columns, since the byte offset differs between rows that line up on the screen.
    ends.push_back(displayWidth(line.substr(0, passes)));
  }
  // Without this count, a loop that skipped rows would pass unnoticed.
  ASSERT_EQ(ends.size(), 5u);
  for (const std::size_t end : ends) EXPECT_EQ(end, ends.front()) << table;
}

}  // namespace
}  // namespace tav49
