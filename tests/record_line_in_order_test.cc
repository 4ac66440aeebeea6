// The reader's two ways agree: a line in the writer's form is read without the tree; a
// line in any other form (fields in another order, blanks, escapes, members it does not
// know, numbers of more digits than a record's) is left to the tree, which reads it with
// the same values or refuses it with its reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/failure.h"
#include "record_lines.h"
#include "report/record_line.h"

namespace tav49 {
namespace {

// Drops the last character without looking at it, so the line must not be empty: pop_back on an
// empty string is undefined.
std::string withoutNewline(std::string line) {
  line.pop_back();
  return line;
}

// Changes the first place where `from` stands and no later one. A `from` that is not there fails
// the test but returns the line as it was, so the other cases still run.
std::string replaced(std::string line, const std::string& from, const std::string& to) {
  const auto where = line.find(from);
  EXPECT_NE(where, std::string::npos) << from;
  return where == std::string::npos ? line : line.replace(where, from.size(), to);
}

TEST(RecordLineInOrder, LinesInAnotherFormAreLeftToTheTreeAndReadAlike) {
  const std::string start = withoutNewline(startLine("WS1", at(0.5)));
  const std::string interval = withoutNewline(intervalLine("WS1", at(1), {812, 900, 1523}));
  const std::string end = withoutNewline(endLine("WS1", at(9), "trap", "disk full", 1, 3));
  // Moves pid to the end of the object: it is cut out with its leading comma and put back just
  // before the closing brace, so the JSON stays valid and the values the same.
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
    // A second reader, so that what the tree reads owes nothing to the writer's form. It first
    // turns the line down in order and must then still read the same text in full.
    RecordLineReader reader;
    EXPECT_EQ(reader.readInOrder(c.other), nullptr);
    const RecordLine& read = reader.read(c.other);
    EXPECT_EQ(read.type, fast->type);
    EXPECT_EQ(read.start, fast->start);
    EXPECT_EQ(read.interval, fast->interval);
    EXPECT_EQ(read.end, fast->end);
  }
}

TEST(RecordLineInOrder, ALineTheTreeRefusesIsNeverTakenInOrder) {
  const std::string interval = withoutNewline(intervalLine("WS1", at(1), {812, 900, 1523}));
  // Some of these would get through a lenient reader: 03 is 3 to a plain digit loop, though JSON
  // has no leading zeros, and 9007199254740993 is 2^53 + 1, which a double cannot hold.
  const std::string refused[] = {
      replaced(interval, "\"passes\":3", "\"passes\":03"),
      replaced(interval, "\"passes\":3", "\"passes\":3.0"),
      replaced(interval, "\"min\":812", "\"min\":9007199254740993"),
      replaced(interval, "[812,1]", "[812,01]"),
      replaced(interval, "[812,1]", "[812,0]"),
      replaced(interval, "[812,1]", "[812,1],[812,1]"),
      replaced(interval, "\"WS1\"", "\"W\xC0\xAF\""),
      replaced(interval, "\"WS1\"", "\"W\tS\""),
      replaced(interval, "17:50:01.000000Z", "17:50:60.000000Z"),
      replaced(interval, "2026-12-23T17:50:02", "2026-12-23T17:5a:02"),
      interval + "x",
      interval.substr(0, interval.size() - 1),
      withoutNewline(endLine("WS1", at(2), "quit", "why")),
      withoutNewline(endLine("WS1", at(2), "trap")),
      withoutNewline(endLine("WS1", at(2), "crash")),
  };
  for (const std::string& line : refused) {
    SCOPED_TRACE(line);
    RecordLineReader reader;
    // A null alone would mean no more than that the line is left to the tree; the throw shows that
    // it is refused.
    EXPECT_EQ(reader.readInOrder(line), nullptr);
    EXPECT_THROW(reader.read(line), Failure);
  }
}

}  // namespace
}  // namespace tav49
