/*
 * Pins the exact bytes of a run record, from its smallest pieces up to whole lines. Times,
 * decimals and JSON strings are checked first, then the start, interval and end lines that contain
 * such values. startLine is given raw text and escapes it itself, while intervalLine and
 * appendEndLine take the workstation, and the latter also the cause, as finished JSON. The end
 * line is written both to a std::string and to a FixedLine, whose capacity is limited and which
 * reports when something did not fit.
 */
#include "record/record_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/interval_tally.h"

namespace tav49 {
namespace {

std::string isoTime(UtcTime time) {
  char text[kIsoTimeLength];
  putIsoTime(text, time);
  // Built by length: the text is exactly kIsoTimeLength characters, and no terminating zero is
  // counted on.
  return std::string(text, kIsoTimeLength);
}

TEST(RecordLines, TimesAreUtcWithMicroseconds) {
  // The rows sit on the edges of days and leap years: 951782400 is 11016 days of 86400 seconds,
  // which is 29 February 2000. Second -1 belongs to the day before the epoch, so the day has to be
  // rounded down; plain division would cut -1 / 86400 to day 0.
  const struct {
    UtcTime time;
    const char* text;
  } cases[] = {
      {{0, 0}, "1970-01-01T00:00:00.000000Z"},
      {{0, 999999}, "1970-01-01T00:00:00.999999Z"},
      {{86399, 1}, "1970-01-01T23:59:59.000001Z"},
      {{951782400, 0}, "2000-02-29T00:00:00.000000Z"},  // a leap day of a year of 400
      {{951868800, 0}, "2000-03-01T00:00:00.000000Z"},
      {{1709164800, 123456}, "2024-02-29T00:00:00.123456Z"},
      {{1798761599, 500000}, "2026-12-31T23:59:59.500000Z"},
      {{1798761600, 0}, "2027-01-01T00:00:00.000000Z"},
      {{4107542400, 0}, "2100-03-01T00:00:00.000000Z"},  // 2100 has no 29 February
      {{-1, 0}, "1969-12-31T23:59:59.000000Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(isoTime(c.time), c.text) << c.time.seconds;
}

TEST(RecordLines, DecimalsOfEveryWidth) {
  for (const std::uint64_t value : {0ull, 7ull, 10ull, 1234567ull, 18446744073709551615ull}) {
    // Twenty characters hold the largest 64-bit value, 18446744073709551615, exactly. putDecimal
    // is given the end of the room, fills it backwards and returns the first digit; 0 must still
    // give one digit.
    char digits[20];
    char* first = putDecimal(digits + 20, value);
    EXPECT_EQ(std::string(first, digits + 20), std::to_string(value));
  }
}

TEST(RecordLines, JsonStringsAreEscaped) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"WS1", "\"WS1\""},
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"/", "\"/\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      {"\t\n\r", "\"\\u0009\\u000A\\u000D\""},
      {"\x1b\x1f\x7f", "\"\\u001B\\u001F\\u007F\""},
      {"\xC3\x9F\xE2\x96\x91", "\"\xC3\x9F\xE2\x96\x91\""},  // ß and a shade: kept
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},          // four bytes: kept
      {"a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},                                                       // not UTF-8
      {"\xC3", "\"\xEF\xBF\xBD\""},                                  // cut off
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.json;
}

TEST(RecordLines, StartLine) {
  EXPECT_EQ(startLine({.workstation = "W\"1",
                       .host = "node-7",
                       .pid = 4321,
                       .version = "4.9",
                       .directory = "/srv/share/W\"1",
                       .time = {1798761601, 42}}),
            "{\"type\":\"start\",\"workstation\":\"W\\\"1\",\"host\":\"node-7\",\"pid\":4321,"
            "\"version\":\"4.9\",\"directory\":\"/srv/share/W\\\"1\","
            "\"time\":\"2027-01-01T00:00:01.000042Z\",\"histogram\":\"log-linear-8bit-us\"}\n");
}

TEST(RecordLines, IntervalLine) {
  IntervalTally tally;
  tally.enterSecond(1798761601);
  // 900 and 901 share the bucket that starts at 900, hence [900,2], and 1523 falls in the one at
  // 1520. Percentiles are lower bounds of buckets while min and max are exact, so p99 is 1520 and
  // max 1523. The phases are cut to whole microseconds: 1523000 / 3 = 507666 ns gives 507.
  for (std::uint64_t us : {812u, 900u, 901u, 1523u}) {
    const auto ns = static_cast<std::int64_t>(us) * 1000;
    tally.add({.passUs = us, .opensNs = ns / 3, .writesNs = ns / 2, .closesNs = ns / 6});
  }
  ASSERT_TRUE(tally.closeOpen());
  // Old content that must be gone afterwards: intervalLine replaces the string and does not append
  // to it.
  std::string line = "left from before";
  intervalLine(line, "\"WS1\"", tally.closed());
  EXPECT_EQ(line,
            "{\"type\":\"interval\",\"workstation\":\"WS1\","
            "\"start\":\"2027-01-01T00:00:01.000000Z\",\"end\":\"2027-01-01T00:00:02.000000Z\","
            "\"passes\":4,\"pass_us\":{\"min\":812,\"p50\":900,\"p90\":1520,\"p99\":1520,"
            "\"max\":1523},\"phase_max_us\":{\"open\":507,\"write\":761,\"close\":253},"
            "\"histogram_us\":[[812,1],[900,2],[1520,1]]}\n");
}

TEST(RecordLines, EndLineIsTheSameInAFixedLineAsInAString) {
  // cause is JSON text put in as it stands, so a bare null and a quoted string are both passed
  // ready made.
  const struct {
    const char* ending;
    int status;
    std::uint64_t passes;
    const char* cause;
    const char* line;
  } cases[] = {
      {"quit", 0, 1234, "null",
       "{\"type\":\"end\",\"workstation\":\"WS1\",\"time\":\"2027-01-01T00:00:01.000042Z\","
       "\"ending\":\"quit\",\"status\":0,\"passes_completed\":1234,\"cause\":null}\n"},
      {"signal", 143, 0, "\"SIGTERM\"",
       "{\"type\":\"end\",\"workstation\":\"WS1\",\"time\":\"2027-01-01T00:00:01.000042Z\","
       "\"ending\":\"signal\",\"status\":143,\"passes_completed\":0,\"cause\":\"SIGTERM\"}\n"},
      {"trap", 1, 18446744073709551615u, "\"error 28: No space left on device (write WS13)\"",
       "{\"type\":\"end\",\"workstation\":\"WS1\",\"time\":\"2027-01-01T00:00:01.000042Z\","
       "\"ending\":\"trap\",\"status\":1,\"passes_completed\":18446744073709551615,"
       "\"cause\":\"error 28: No space left on device (write WS13)\"}\n"},
  };
  for (const auto& c : cases) {
    std::string text;
    appendEndLine(text, "\"WS1\"", {1798761601, 42}, c.ending, c.status, c.passes, c.cause);
    EXPECT_EQ(text, c.line);
    FixedLine fixed;
    appendEndLine(fixed, "\"WS1\"", {1798761601, 42}, c.ending, c.status, c.passes, c.cause);
    EXPECT_FALSE(fixed.overflowed());
    EXPECT_EQ(fixed.view(), c.line);
  }
}

TEST(RecordLines, AFixedLineDropsWhatDoesNotFit) {
  FixedLine line;
  // Leaves room for one character. Of the two that follow not even the first is stored: a piece
  // that does not fit is dropped whole, and the size stays at kCapacity - 1.
  line.append(std::string(FixedLine::kCapacity - 1, 'x'));
  EXPECT_FALSE(line.overflowed());
  line.append("yz");
  EXPECT_TRUE(line.overflowed());
  EXPECT_EQ(line.view().size(), FixedLine::kCapacity - 1);
}

}  // namespace
}  // namespace tav49
