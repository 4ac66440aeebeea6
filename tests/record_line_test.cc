// The lines of a record: what each of the three line types carries, the lines the
// reader refuses with the reason, and its two ways agreeing: a line in the writer's form
// is read without the tree; a line in any other form (fields in another order, blanks,
// escapes the writer does not make, members it does not know) is left to the tree, which
// reads it with the same values or refuses it.
#include "report/record_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/failure.h"
#include "record/histogram.h"
#include "record_builder.h"

namespace tav49 {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(RecordLineReader, ReadsTheThreeLinesOfARecord) {
  RecordLineReader reader;
  // The line is a temporary string, gone at the end of the statement, so the values checked below
  // must not point into it.
  const RecordLine& start = reader.read(withoutNewline(startLine("WS1", at(0.5))));
  ASSERT_EQ(start.type, LineType::kStart);
  EXPECT_EQ(start.start.workstation, "WS1");
  EXPECT_EQ(start.start.host, "pc-WS1");
  EXPECT_EQ(start.start.pid, 1234);
  EXPECT_EQ(start.start.version, "4.9");
  EXPECT_EQ(start.start.directory, "/mnt/share/WS1");
  EXPECT_EQ(start.start.time, at(0.5));

  // The numbers of this line fit each other: the counts 1 + 20 + 15 + 1 add up to the 37 passes,
  // min 812 is the first bucket's lower bound, and max 1523 falls in the last bucket, which starts
  // at 1520.
  const RecordLine& interval = reader.read(withoutNewline(
      R"({"type":"interval","workstation":"WS1","start":"2026-12-23T17:50:01.000000Z",)"
      R"("end":"2026-12-23T17:50:02.000000Z","passes":37,"pass_us":{"min":812,"p50":896,)"
      R"("p90":1008,"p99":1520,"max":1523},"phase_max_us":{"open":300,"write":500,"close":200},)"
      R"("histogram_us":[[812,1],[896,20],[1008,15],[1520,1]]})"
      "\n"));
  ASSERT_EQ(interval.type, LineType::kInterval);
  EXPECT_EQ(interval.interval.start, at(1));
  EXPECT_EQ(interval.interval.end, at(2));
  EXPECT_EQ(interval.interval.passes, 37u);
  EXPECT_EQ(interval.interval.pass.min, 812u);
  EXPECT_EQ(interval.interval.pass.p99, 1520u);
  EXPECT_EQ(interval.interval.pass.max, 1523u);
  EXPECT_EQ(interval.interval.writeMax, 500u);
  EXPECT_THAT(interval.interval.buckets,
              ElementsAre(std::pair<std::uint64_t, std::uint64_t>{812, 1},
                          std::pair<std::uint64_t, std::uint64_t>{896, 20},
                          std::pair<std::uint64_t, std::uint64_t>{1008, 15},
                          std::pair<std::uint64_t, std::uint64_t>{1520, 1}));

  const RecordLine& trap = reader.read(withoutNewline(
      endLine("WS1", at(9), "trap", "error 28: No space left on device (write WS13)", 1)));
  ASSERT_EQ(trap.type, LineType::kEnd);
  EXPECT_EQ(trap.end.ending, Ending::kTrap);
  EXPECT_EQ(trap.end.status, 1);
  EXPECT_EQ(trap.end.cause, "error 28: No space left on device (write WS13)");
  for (const auto& [word, ending] : {std::pair{"quit", Ending::kQuit},
                                     {"passes", Ending::kPasses},
                                     {"duration", Ending::kDuration}}) {
    EXPECT_EQ(reader.read(withoutNewline(endLine("WS1", at(9), word))).end.ending, ending);
  }
  EXPECT_EQ(reader.read(withoutNewline(endLine("WS1", at(9), "signal", "SIGTERM", 143))).end.cause,
            "SIGTERM");
}

TEST(RecordLineReader, RefusesLinesNotOfTheRecordsForm) {
  const std::string interval = withoutNewline(intervalLine("WS1", at(1), {812, 900, 1523}));
  // `from` has to be in the line: at npos std::string::replace throws std::out_of_range, after the
  // failed check has named the text.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string line = interval;
    const auto where = line.find(from);
    EXPECT_NE(where, std::string::npos) << from;
    return line.replace(where, from.size(), to);
  };
  // 2,048 buckets of 2^53 and one of 5 add up to 5 modulo 2^64.
  const std::string wrapping = [] {
    std::string buckets = "[0,5]";
    std::uint64_t bound = 1;
    // The step grows with the bound, bound / 128 plus 1, to get past the wider buckets higher up,
    // and bucketLowerBound brings the sum back to a true lower bound. From 1 it gives 1 + 0 + 1 =
    // 2, then 3. A bound that was repeated or not a bucket's own would have the line refused for
    // another reason than the overflow.
    for (int i = 0; i < 2048; ++i, bound = Histogram::bucketLowerBound(bound + (bound >> 7) + 1)) {
      buckets += ",[" + std::to_string(bound) + ",9007199254740992]";
    }
    // The loop has already moved bound past the last bucket added, so that bucket's lower bound is
    // read back from the text; stoull stops at the comma after it. Used as max, it makes the
    // histogram span min to max, and the wrapped sum equals "passes":5, so neither of those checks
    // would refuse the line.
    const std::uint64_t last = std::stoull(buckets.substr(buckets.rfind(",[") + 2));
    return R"({"type":"interval","workstation":"WS1","start":"2026-12-23T17:50:01.000000Z",)"
           R"("end":"2026-12-23T17:50:02.000000Z","passes":5,"pass_us":{"min":0,"p50":0,)"
           R"("p90":0,"p99":0,"max":)" +
           std::to_string(last) +
           R"(},"phase_max_us":{"open":0,"write":0,"close":0},"histogram_us":[)" + buckets + "]}";
  }();
  // An empty reason marks a line that must be accepted; any other text must occur in the failure's
  // message. Some cases keep the rest of the line right so that the intended check is reached:
  // [812,1],[900,2] still counts 3 passes, but its last bucket starts at 900 and does not hold the
  // max of 1523.
  const struct {
    std::string line;
    const char* reason;
  } cases[] = {
      {wrapping, "histogram counts overflow"},
      {replaced("\"passes\":3", "\"passes\":10000001"), "more passes in a second than can be"},
      {replaced("\"passes\":3", "\"passes\":3,\"clock_step_us\":\"1\""), "not a whole number"},
      {replaced("\"passes\":3", "\"passes\":3,\"clock_step_us\":-3600000000"), ""},
      {"[1]", "not a JSON object"},
      {R"({"type":"begin"})", "unknown line type"},
      {R"({"workstation":"WS1"})", "no \"type\""},
      {withoutNewline(startLine("WS1")).replace(1, 0, "\"x\":1,"),
       ""},  // extra members are read past
      {replaced("\"passes\":3", "\"passes\":4"), "do not add up"},
      {replaced("\"passes\":3", "\"passes\":0"), "without passes"},
      {replaced("\"passes\":3", "\"passes\":\"3\""), "not a whole number"},
      {replaced("\"min\":812", "\"min\":-1"), "negative"},
      {replaced("\"p50\":900", "\"p50\":2000"), "not in order"},
      {replaced("[812,1]", "[813,1]"), "not a bucket's lower bound"},
      {replaced("[812,1],[900,1]", "[900,1],[812,1]"), "not in ascending order"},
      {replaced("[812,1]", "[812,0]"), "without a count"},
      {replaced("[812,1]", "[812]"), "not [lower bound, count]"},
      {replaced("\"histogram_us\":[[812,1],[900,1],[1520,1]]", "\"histogram_us\":[]"),
       "not a list of buckets"},
      {replaced("[812,1],[900,1],[1520,1]", "[812,1],[900,2]"), "does not span min to max"},
      {replaced("17:50:02.000000Z", "17:50:03.000000Z"), "not within a second"},
      {replaced("17:50:02.000000Z", "17:50:01.000000Z"), "not within a second"},
      {replaced("2026-12-23T17:50:01.000000Z", "2026-12-23T17:50:01Z"), "not a record time"},
      {replaced("2026-12-23T17:50:01", "2026-02-29T17:50:01"), "not a record time"},
      {replaced("2026-12-23T17:50:01", "2026-12-23T24:50:01"), "not a record time"},
      {replaced("\"phase_max_us\":{", "\"phase_max_us\":{\"x\":1,"), ""},
      {replaced(",\"close\":200", ""), "no \"close\""},
      {withoutNewline(endLine("WS1", at(2), "crash")), "unknown ending"},
      {withoutNewline(endLine("WS1", at(2), "trap")), "ending without its cause"},
      {withoutNewline(endLine("WS1", at(2), "quit", "why")), "a cause for an ending"},
      {withoutNewline(startLine("WS1"))
           .replace(withoutNewline(startLine("WS1")).find("log-linear"), 10, "hdr"),
       "histogram scheme"},
  };
  // One reader for all the cases, so a refused line must leave it able to take the next: the
  // fourth case, with its clock step of minus an hour, is accepted after three refusals.
  RecordLineReader reader;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (*c.reason == '\0') {
      EXPECT_NO_THROW(reader.read(c.line));
      continue;
    }
    // EXPECT_THROW would not give access to the message. ADD_FAILURE throws nothing, so a line
    // wrongly accepted is reported and the loop goes on; an exception of another type than Failure
    // leaves the loop and fails the test.
    try {
      reader.read(c.line);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_THAT(failure.what(), HasSubstr(c.reason));
    }
  }
}

// Unlike the lambda of this name above, goes on with the unchanged line when `from` is missing, so
// no exception cuts the test short; the failure is recorded all the same.
std::string replaced(std::string line, const std::string& from, const std::string& to) {
  const auto where = line.find(from);
  EXPECT_NE(where, std::string::npos) << from;
  return where == std::string::npos ? line : line.replace(where, from.size(), to);
}

TEST(RecordLineInOrder, LinesInAnotherFormAreLeftToTheTreeAndReadAlike) {
  const std::string start = withoutNewline(startLine("WS1", at(0.5)));
  const std::string interval = withoutNewline(intervalLine("WS1", at(1), {812, 900, 1523}));
  const std::string end = withoutNewline(endLine("WS1", at(9), "trap", "disk full", 1, 3));
  // Only the order of the fields changes: pid is taken out with its comma and put in again at
  // size() - 1, the place of the closing brace.
  std::string pidLast = replaced(start, ",\"pid\":1234", "");
  pidLast.insert(pidLast.size() - 1, ",\"pid\":1234");
  const struct {
    std::string writerForm;
    std::string other;
  } cases[] = {
      {start, replaced(start, "{\"type\":\"start\",", "{ \"type\" : \"start\" ,")},
      {replaced(start, "\"WS1\"", "\"\xC3\xA9S1\""), replaced(start, "\"WS1\"", "\"\\u00e9S1\"")},
      {start, pidLast},
      {start, replaced(start, "\"host\"", "\"x\":[1,{}],\"host\"")},
      {interval, replaced(interval, "\"passes\":3", "\"passes\":3 ")},
      {interval, interval + " "},
      {interval, replaced(interval, "[812,1]", "[812, 1]")},
      {replaced(end, "disk full", "disk/full"), replaced(end, "disk full", "disk\\/full")},
      {end, replaced(end, "\"status\":1", "\"status\":1,\"more\":null")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    RecordLineReader inOrder;
    const RecordLine* fast = inOrder.readInOrder(c.writerForm);
    ASSERT_NE(fast, nullptr);
    RecordLineReader reader;
    EXPECT_EQ(reader.readInOrder(c.other), nullptr);
    const RecordLine& read = reader.read(c.other);
    EXPECT_EQ(read.type, fast->type);
    EXPECT_EQ(read.start, fast->start);
    EXPECT_EQ(read.interval, fast->interval);
    EXPECT_EQ(read.end, fast->end);
  }
}

// One reader over lines in turn, as a record's are read: its buckets of every form (a
// lower bound of 1 to 8 digits, a count of one digit or more, the bucket of 0) and times that
// go on into the next minute, hour and day, read as the tree reads them.
TEST(RecordLineInOrder, WriterLinesInTurnReadAsTheTreeReadsThem) {
  const std::vector<std::uint64_t> twelveAlike(12, 812);
  // Twelve passes of 812 make one bucket with a count of two digits, [812,12]; wide mixes them
  // with passes from 0 up to 3,600,000,000 us, an hour.
  std::vector<std::uint64_t> wide = {0, 7, 255, 256, 9'999'999, 12'345'678, 3'600'000'000};
  wide.insert(wide.end(), twelveAlike.begin(), twelveAlike.end());
  const struct {
    double second;
    std::vector<std::uint64_t> passTimes;
  } lines[] = {
      {1, {812, 900, 1523}}, {59, twelveAlike}, {60, wide},       {61, {1}},
      {3599, {20000}},       {3600, {20000}},   {22329, {20000}}, {22330, {20000}},
  };
  // Shared by all the lines, so a minute or buckets wrongly kept from an earlier line would show
  // as a difference. at(0) is 17:50:00: second 59 starts in one minute and ends in the next, at
  // 17:51:00; 3599 is 18:49:59, in the next hour; 22329, or 6 h 12 min 9 s, is 00:02:09 of the
  // next day.
  RecordLineReader inOrder;
  for (const auto& line : lines) {
    const std::string text = withoutNewline(intervalLine("WS1", at(line.second), line.passTimes));
    SCOPED_TRACE(text);
    const RecordLine* fast = inOrder.readInOrder(text);
    ASSERT_NE(fast, nullptr);
    // A new reader for each line, asked through readAnyOrder, so that the expected values come
    // from the tree and from this line alone.
    RecordLineReader tree;
    EXPECT_EQ(fast->interval, tree.readAnyOrder(text).interval);
  }
}

TEST(RecordLineInOrder, ALineTheTreeRefusesIsNeverTakenInOrder) {
  const std::string interval = withoutNewline(intervalLine("WS1", at(1), {812, 900, 1523}));
  // Several of these would pass a reader that cuts corners. ':' follows '9' in ASCII and counts as
  // 10 if taken for a digit. 17:50:60 as the end of second 59 comes to the same moment as
  // 17:51:00. passes0000pleted is as long as passes_completed, so a check of the length or of the
  // first letters would not tell them apart.
  const std::string refused[] = {
      replaced(interval, "\"passes\":3", "\"passes\":03"),
      replaced(interval, "\"passes\":3", "\"passes\":3.0"),
      replaced(interval, "\"min\":812", "\"min\":9007199254740993"),
      replaced(interval, "[812,1]", "[812,01]"),
      replaced(interval, "[812,1]", "[812,0]"),
      replaced(interval, "[812,1]", "[0812,1]"),
      replaced(interval, "[812,1]", "[813,1]"),
      replaced(interval, "[812,1]", "[812,1,]"),
      replaced(interval, "[812,1]", "[812;1]"),
      replaced(interval, "[812,1]", "[812,1],[812,1]"),
      replaced(interval, "[812,1]", "[812,2]"),
      replaced(interval, "[812,1]", "[812,:]"),
      replaced(interval, "[812,1]", "[812,1}"),
      replaced(interval, "[812,1]", "[812,1],"),
      replaced(interval, "[812,1]", "[812,1]]"),
      replaced(interval, "[812,1]", "[812\\u002c1]"),
      replaced(interval, "\"passes\":3", "\"passes\":2"),
      replaced(interval, "\"WS1\"", "\"W\xC0\xAF\""),
      replaced(interval, "\"WS1\"", "\"W\tS\""),
      replaced(interval, "17:50:01.000000Z", "17:50:60.000000Z"),
      replaced(withoutNewline(intervalLine("WS1", at(59), {812, 900, 1523})), "17:51:00.000000Z",
               "17:50:60.000000Z"),
      replaced(interval, "17:50:01.000000Z", "17:50:01.00000xZ"),
      replaced(interval, "17:50:01.000000Z", "17:50:0x.000000Z"),
      replaced(interval, "17:50:01.000000Z", "17:50:01,000000Z"),
      replaced(interval, "17:50:01.000000Z", "17:50:01.000000z"),
      replaced(interval, "2026-12-23T17:50:02", "2026-12-23T17:5a:02"),
      interval + "x",
      interval.substr(0, interval.size() - 1),
      withoutNewline(endLine("WS1", at(2), "quit", "why")),
      withoutNewline(endLine("WS1", at(2), "trap")),
      withoutNewline(endLine("WS1", at(2), "crash")),
      replaced(withoutNewline(endLine("WS1", at(2), "duration")), "passes_completed",
               "passes0000pleted"),
  };
  // Read first, and after a good line of the same minute (whose minute the reader keeps).
  for (const bool afterAGoodLine : {false, true}) {
    for (const std::string& line : refused) {
      SCOPED_TRACE(line);
      RecordLineReader reader;
      // The good line leaves 17:50 in the reader, so a bad time in that same minute, such as
      // 17:50:0x, must still have its remaining characters checked once the minute is recognised.
      if (afterAGoodLine) {
        ASSERT_NE(reader.readInOrder(interval), nullptr);
      }
      EXPECT_EQ(reader.readInOrder(line), nullptr);
      EXPECT_THROW(reader.read(line), Failure);
    }
  }
}

}  // namespace
}  // namespace tav49
