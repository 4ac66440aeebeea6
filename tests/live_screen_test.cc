// The live view as the operator reads it: stalled runs first in red with their seconds
// counting, a long pass in seconds, a stalled run without its stale figures, a workstation
// far below the fleet's pace marked slow, the worst when there are more runs than rows.
#include "report/live_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fleet_builder.h"
#include "record_builder.h"

namespace tav49 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Pass lengths are given in microseconds, and each run here puts its passes into a single
// interval, so a row's figures can be worked out by hand from the list passed in.
TEST(LiveRows, ShowLongPassesInSecondsBlankAStalledRunAndMarkTheSlowOne) {
  Fleet fleet;
  const auto add = [&](const std::string& name, const std::string& record) {
    // Any message handed to the callback fails the test, so a record the stream complains about
    // cannot slip by as an odd row.
    RecordStream stream(name, "4.9", fleet, [](const std::string& m) { ADD_FAILURE() << m; });
    stream.feed(record);
  };
  add("FAST", startLine("FAST", at(0)) +
                  intervalLine("FAST", at(9), std::vector<std::uint64_t>(45, 20000)));
  add("EVEN", startLine("EVEN", at(0)) +
                  intervalLine("EVEN", at(9), std::vector<std::uint64_t>(40, 22000)));
  // CRAWL has 5 passes in the interval where FAST has 45 and EVEN 40, a gap wide enough for the
  // mark while the two quick runs stay without it.
  add("CRAWL", startLine("CRAWL", at(0)) +
                   intervalLine("CRAWL", at(9), std::vector<std::uint64_t>(5, 190000)));
  add("LONG",
      startLine("LONG", at(0)) + intervalLine("LONG", at(9), {149'946'368, 150'000'000, 249'856}));
  add("STUCK", startLine("STUCK", at(0)) + intervalLine("STUCK", at(1), {1500}));
  TextConsole console;
  drawLiveView(console, fleet, {at(10.5), ""});
  // The blank after the name keeps it from matching a longer name that begins the same way.
  const auto rowOf = [&](const std::string& name) {
    for (int r = kLiveFirstRunRow; r <= kLiveLastRunRow; ++r) {
      std::string text;
      // Screen columns count from 1 and string positions from 0, so position 12 of the text is
      // column 13.
      for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(console.cell(r, c).ch);
      if (text.rfind(name + " ", 0) == 0) return std::make_pair(r, text);
    }
    ADD_FAILURE() << name << " has no row";
    return std::make_pair(0, std::string());
  };

  const auto [stuckRow, stuck] = rowOf("STUCK");
  // The 39 characters are a count 9 wide and three figures of 10 each. STUCK did record a pass of
  // 1500, yet the whole stretch must be blank.
  EXPECT_EQ(stuck.substr(12, 39), std::string(39, ' ')) << stuck;
  EXPECT_THAT(stuck, HasSubstr("8 s  STALLED"));

  const auto [longRow, longPass] = rowOf("LONG");
  // Sorted, the passes are 249'856, 149'946'368 and 150'000'000: the middle one reads 149.9 s and
  // the longest 150.0 s.
  EXPECT_EQ(longPass.substr(12, 39), "        3   149.9 s   149.9 s   150.0 s") << longPass;

  const auto [crawlRow, crawl] = rowOf("CRAWL");
  EXPECT_THAT(crawl, HasSubstr("running, slow"));
  // The low four bits of the attribute are the text colour; the mask leaves the background out of
  // the comparison.
  EXPECT_EQ(console.cell(crawlRow, 1).attr & 0x0F, 14);  // yellow
  EXPECT_THAT(rowOf("FAST").second, Not(HasSubstr("slow")));
  EXPECT_THAT(rowOf("EVEN").second, Not(HasSubstr("slow")));
}

TEST(LiveScreen, ShowsStalledRunsFirstInRedWithTheirSecondsCounting) {
  // Not const, because a run's seenAt is changed further down. The fleet row counts only the
  // interval at second 8: 1000 from OK and 30000 from SLOW make 2 passes, while 1200 and 40000
  // from second 9 stay out.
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
  // Reads the console at the time of the call, so it also serves after each redraw.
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
  // The drawing time moved on by 4 s with no new record, so 8 s becomes 12 s.
  EXPECT_THAT(row(7), HasSubstr("12 s  STALLED"));
  // Runs count from zero in the order of the records, so this is STUCK. Seen half a second before
  // the drawing time, it reads 0 s and loses its place at the top.
  fleet.run(2).seenAt = at(14);
  drawLiveView(console, fleet, {at(14.5), ""});
  EXPECT_THAT(row(8), HasSubstr("STUCK"));
  EXPECT_THAT(row(8), HasSubstr("0 s  running"));
}

// TWO's interval at second 2, with its 5000 pass, is left out, so the row shows the three 1000
// passes of second 1. ONE has no earlier interval to fall back on and gets a dash and zeros.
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
    // An empty string fails the StartsWith checks below, so a missing row still fails the test.
    return std::string();
  };
  EXPECT_THAT(rowOf("TWO"), StartsWith("TWO                 3     1.000     1.000     1.000"));
  EXPECT_THAT(rowOf("ONE"), StartsWith("ONE                 -     0.000     0.000     0.000"));
}

TEST(LiveScreen, ShowsTheWorstWhenThereAreMoreRunsThanRows) {
  std::vector<std::string> records;
  for (int i = 1; i <= 30; ++i) {
    const std::string name = "WS" + std::to_string(i);
    // The unsigned factor matters: a plain int product would be a narrowing conversion inside the
    // braces.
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
  // WS30 down to WS14 fills 17 rows, which leaves WS1 to WS13, the 13 named in the note.
  EXPECT_EQ(row(kLiveLastRunRow).substr(0, 5), "WS14 ");
  EXPECT_THAT(row(24), HasSubstr("13 more not shown; the worst are shown first"));
}

TEST(LiveScreen, Cp437TextShowsWhatTheConsoleCanAndNoControlCode) {
  EXPECT_EQ(cp437Text("WS1"), "WS1");
  EXPECT_EQ(cp437Text("\xC3\xA9t\xC3\xA9"), "\x82t\x82");  // été
  EXPECT_EQ(cp437Text("\xE2\x98\xBA"), "?");               // U+263A is CP437 byte 01
  // Only the escape byte is replaced; the printable rest of the sequence stays as ordinary text.
  EXPECT_EQ(cp437Text("a\x1b[1m"), "a?[1m");
  EXPECT_EQ(cp437Text("\xE4\xB8\xAD"), "?");  // no CP437 glyph
}

}  // namespace
}  // namespace tav49
