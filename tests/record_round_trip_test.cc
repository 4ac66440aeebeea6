// The record's writer and tav49-report's reader hold to one schema: every line type the
// writer makes, with each ending and with a clock step either way, reads back with the
// values written, and in the writer's form the reader takes it without the JSON tree.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "record/interval_tally.h"
#include "record/record_lines.h"
#include "report/record_line.h"

namespace tav49 {
namespace {

constexpr std::int64_t kSecond = 1798761601;  // 2027-01-01T00:00:01Z
// The reader gives a time as one count of microseconds, the writer takes seconds and microseconds
// apart: {kSecond, 42} must read back as kSecondUs + 42.
constexpr Micros kSecondUs = kSecond * kMicrosPerSecond;

// Returns a view into `line`, so the string must outlive what is done with the result.
std::string_view withoutNewline(const std::string& line) {
  EXPECT_TRUE(line.ends_with('\n')) << line;
  return std::string_view(line).substr(0, line.size() - 1);
}

// Reads the line both ways: in the writer's order, and through the tree; they must agree.
const RecordLine& readBack(RecordLineReader& reader, const std::string& line) {
  RecordLineReader tree;
  const RecordLine& general = tree.readAnyOrder(withoutNewline(line));
  const RecordLine* inOrder = reader.readInOrder(withoutNewline(line));
  EXPECT_NE(inOrder, nullptr) << "not read in the writer's order: " << line;
  if (inOrder == nullptr) return general;
  // The start, interval and end parts are all compared, whatever the line's type, so a part that
  // this line does not fill must also be equal in the caller's reader, which may have read other
  // lines before, and in the new one.
  EXPECT_EQ(inOrder->type, general.type);
  EXPECT_EQ(inOrder->start, general.start);
  EXPECT_EQ(inOrder->interval, general.interval);
  EXPECT_EQ(inOrder->end, general.end);
  return *inOrder;
}

TEST(RecordRoundTrip, AStartLineReadsBackAsWritten) {
  RecordLineReader reader;
  // The names make the writer escape a quote and a backslash and keep UTF-8 of two and three
  // bytes; the reader must take those escapes without the tree. One literal is split because \x9F
  // followed by "e" would be read as a single, longer hex escape.
  for (const std::string_view name : {"WS1", "W\"1\\",
                                      "Stra\xC3\x9F"
                                      "e",
                                      "\xE2\x96\x91"}) {
    const std::string line = startLine({.workstation = name,
                                        .host = "node-7",
                                        .pid = 4321,
                                        .version = "4.9",
                                        .directory = "/srv/share/x",
                                        .time = {kSecond, 42}});
    const RecordLine& read = readBack(reader, line);
    ASSERT_EQ(read.type, LineType::kStart);
    EXPECT_EQ(read.start.workstation, name);
    EXPECT_EQ(read.start.host, "node-7");
    EXPECT_EQ(read.start.pid, 4321);
    EXPECT_EQ(read.start.version, "4.9");
    EXPECT_EQ(read.start.directory, "/srv/share/x");
    EXPECT_EQ(read.start.time, kSecondUs + 42);
  }
}

TEST(RecordRoundTrip, AnIntervalLineReadsBackAsWrittenWithAndWithoutAClockStep) {
  IntervalTally tally;
  tally.enterSecond(kSecond);
  // Eight passes in seven buckets, since 900 and 901 share one. The last pass takes three seconds
  // and still counts in the one second entered; a third of it, 1,000,000 us, is the longest time
  // for opens.
  for (const std::uint64_t us : {0u, 255u, 812u, 900u, 901u, 1523u, 70000u, 3'000'000u}) {
    const auto ns = static_cast<std::int64_t>(us) * 1000;
    tally.add({.passUs = us, .opensNs = ns / 3, .writesNs = ns / 2, .closesNs = ns / 6});
  }
  ASSERT_TRUE(tally.closeOpen());
  const Interval& written = tally.closed();
  RecordLineReader reader;
  // No step, an hour, and minus half a second. 3,600,000,000 does not fit in 32 bits, so the step
  // has to stay 64 bits wide from writer to reader.
  for (const std::int64_t step :
       {std::int64_t{0}, std::int64_t{3'600'000'000}, std::int64_t{-500'000}}) {
    SCOPED_TRACE(step);
    std::string line;
    intervalLine(line, jsonString("WS1"), written, step);
    const RecordLine& read = readBack(reader, line);
    ASSERT_EQ(read.type, LineType::kInterval);
    const IntervalLine& interval = read.interval;
    EXPECT_EQ(interval.workstation, "WS1");
    EXPECT_EQ(interval.start, kSecondUs);
    EXPECT_EQ(interval.end, kSecondUs + kMicrosPerSecond);
    EXPECT_EQ(interval.passes, written.passes.count());
    EXPECT_EQ(interval.pass.min, written.passes.min());
    EXPECT_EQ(interval.pass.p50, written.passes.percentile(50));
    EXPECT_EQ(interval.pass.p99, written.passes.percentile(99));
    EXPECT_EQ(interval.pass.max, written.passes.max());
    EXPECT_EQ(interval.openMax, written.maxOpensUs);
    EXPECT_EQ(interval.writeMax, written.maxWritesUs);
    EXPECT_EQ(interval.closeMax, written.maxClosesUs);
    EXPECT_EQ(interval.buckets, written.passes.buckets());
    EXPECT_EQ(interval.clockStepUs, step);
  }
}

TEST(RecordRoundTrip, AnEndLineOfEveryEndingReadsBackAsWritten) {
  RecordLineReader reader;
  // Runs over the table of endings itself, so an ending added there is tested without a change
  // here.
  for (const auto& [word, ending] : kRecordEndings) {
    SCOPED_TRACE(word);
    // Whether an ending carries a cause comes from the schema, and the line must follow it: the
    // reader refuses a trap without its cause and a quit with one. A null cause reads back as an
    // empty string.
    const bool hasCause = record_schema::ending::hasCause(word);
    const std::string cause = hasCause ? "error 28: No space left on device (write WS13)" : "";
    for (const bool fixed : {false, true}) {
      std::string text;
      FixedLine fixedLine;
      const std::string causeJson = hasCause ? jsonString(cause) : "null";
      if (fixed) {
        // 9007199254740992 is 2^53, the end of the range in which a double holds each whole number
        // exactly. The status is 143 for all the endings, so the reader must hand it back as
        // written and not derive it from the ending.
        appendEndLine(fixedLine, "\"WS1\"", {kSecond, 7}, word, 143, 9007199254740992u, causeJson);
        // Copied to the string so that both ways of writing go through the same checks below.
        text = fixedLine.view();
      } else {
        appendEndLine(text, "\"WS1\"", {kSecond, 7}, word, 143, 9007199254740992u, causeJson);
      }
      const RecordLine& read = readBack(reader, text);
      ASSERT_EQ(read.type, LineType::kEnd);
      EXPECT_EQ(read.end.workstation, "WS1");
      EXPECT_EQ(read.end.time, kSecondUs + 7);
      EXPECT_EQ(read.end.ending, ending);
      EXPECT_EQ(read.end.status, 143);
      EXPECT_EQ(read.end.passesCompleted, 9007199254740992u);
      EXPECT_EQ(read.end.cause, cause);
    }
  }
}

}  // namespace
}  // namespace tav49
