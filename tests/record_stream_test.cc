// A record file read as it arrives: torn lines, bad lines, other versions, files that are
// not records, runs that share a file, steps of the writer's clock.
#include "report/record_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "record_builder.h"
#include "report/record_line.h"

namespace tav49 {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A sink that writes down what reaches it.
class Log : public RecordSink {
 public:
  std::size_t startRun(const StartLine& start, const std::string& source) override {
    events.push_back("start " + start.workstation + " from " + source);
    return runs++;
  }
  void interval(std::size_t run, const IntervalLine& interval) override {
    events.push_back("interval " + std::to_string(run) + " " +
                     std::to_string((interval.start - at(0)) / kMicrosPerSecond));
  }
  void end(std::size_t run, const EndLine& end) override {
    events.push_back("end " + std::to_string(run) + " " + std::string(endingWord(end.ending)));
  }
  std::vector<std::string> events;
  std::size_t runs = 0;
};

struct Read {
  std::vector<std::string> events;
  std::vector<std::string> warnings;
  bool skipped;
  bool lostAny;
};

// Feeds the bytes in pieces of `piece` bytes (0: at once), then the end of the file.
Read readRecord(const std::string& bytes, std::size_t piece = 0, bool finish = true) {
  Log log;
  Read read;
  RecordStream stream("WS1.jsonl", "4.9", log,
                      [&](const std::string& message) { read.warnings.push_back(message); });
  if (piece == 0) {
    stream.feed(bytes);
  } else {
    for (std::size_t i = 0; i < bytes.size(); i += piece) stream.feed(bytes.substr(i, piece));
  }
  if (finish) stream.finish();
  read.events = log.events;
  read.skipped = stream.skipped();
  read.lostAny = stream.lostAny();
  return read;
}

TEST(RecordStream, ReadsARecordWhateverPiecesItArrivesIn) {
  const std::string record = startLine("WS1") + intervalLine("WS1", at(1), {900, 950}) +
                             intervalLine("WS1", at(2), {1000}) + endLine("WS1", at(2.5), "quit") +
                             startLine("WS1", at(60)) + intervalLine("WS1", at(61), {800});
  for (const std::size_t piece :
       {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{300}}) {
    SCOPED_TRACE(piece);
    const Read read = readRecord(record, piece);
    EXPECT_THAT(read.events,
                ElementsAre("start WS1 from WS1.jsonl", "interval 0 1", "interval 0 2",
                            "end 0 quit", "start WS1 from WS1.jsonl", "interval 1 61"));
    EXPECT_THAT(read.warnings, ElementsAre());
  }
}

TEST(RecordStream, ALastLineWithoutItsNewlineWaitsAndIsNoError) {
  const std::string complete = startLine("WS1") + intervalLine("WS1", at(1), {900});
  const std::string torn = intervalLine("WS1", at(2), {1000});
  const Read read = readRecord(complete + torn.substr(0, 40));
  EXPECT_THAT(read.events, ElementsAre("start WS1 from WS1.jsonl", "interval 0 1"));
  EXPECT_THAT(read.warnings, ElementsAre());

  // Followed: the rest arrives later and the line is read whole.
  Log log;
  std::vector<std::string> warnings;
  RecordStream stream("WS1.jsonl", "4.9", log,
                      [&](const std::string& m) { warnings.push_back(m); });
  stream.feed(complete + torn.substr(0, 40));
  EXPECT_EQ(log.events.size(), 2u);
  stream.feed(torn.substr(40));
  EXPECT_THAT(log.events, ElementsAre("start WS1 from WS1.jsonl", "interval 0 1", "interval 0 2"));
  EXPECT_THAT(warnings, ElementsAre());
}

TEST(RecordStream, NamesAndSkipsFilesThatAreNotRecordsOfThisVersion) {
  const struct {
    std::string bytes;
    const char* warning;
    bool lost;  // something readable was not read: the report's status tells it
  } cases[] = {
      {"", "WS1.jsonl: empty; skipped", false},
      {startLine("WS1").substr(0, 30), "WS1.jsonl: only a line still being written; skipped",
       false},
      {"hello\n", "WS1.jsonl: not a run record (unexpected character at byte 1); skipped", true},
      {intervalLine("WS1", at(1), {900}) + startLine("WS1"),
       "WS1.jsonl: not a run record (its first line is not a start line); skipped", true},
      {startLine("WS1", at(0), "5.0") + intervalLine("WS1", at(1), {900}),
       "WS1.jsonl: a record of version \"5.0\", not 4.9; skipped", true},
      {std::string(kMaxLineBytes + 10, 'x') + "\n" + startLine("WS1"),
       "WS1.jsonl: not a run record (line longer than 1 MiB); skipped", true},
      {std::string(3 * kMaxLineBytes, '\0'), "WS1.jsonl: only a line still being written; skipped",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    for (const std::size_t piece : {std::size_t{0}, std::size_t{65536}}) {
      const Read read = readRecord(c.bytes, piece);
      EXPECT_THAT(read.events, ElementsAre());
      EXPECT_THAT(read.warnings, ElementsAre(c.warning));
      EXPECT_EQ(read.lostAny, c.lost);
    }
  }
  // A later run of another version: the runs before it stay, the rest is skipped.
  const Read read = readRecord(startLine("WS1") + intervalLine("WS1", at(1), {900}) +
                               startLine("WS1", at(9), "5.0") + intervalLine("WS1", at(10), {900}));
  EXPECT_THAT(read.events, ElementsAre("start WS1 from WS1.jsonl", "interval 0 1"));
  EXPECT_THAT(read.warnings,
              ElementsAre("WS1.jsonl: a record of version \"5.0\", not 4.9; skipped"));
  EXPECT_TRUE(read.skipped);
}

TEST(RecordStream, NamesABadLineByItsNumberAndGoesOn) {
  const std::string record =
      startLine("WS1") + intervalLine("WS1", at(1), {900}) + "{\"type\":\"interval\"\n" +
      intervalLine("WS2", at(2), {900}) + intervalLine("WS1", at(1), {900}) +
      std::string(kMaxLineBytes + 1, ' ') + "\n" + intervalLine("WS1", at(3), {900}) +
      endLine("WS1", at(4), "duration") + intervalLine("WS1", at(5), {900});
  const Read read = readRecord(record, 4096);
  EXPECT_THAT(read.events, ElementsAre("start WS1 from WS1.jsonl", "interval 0 1", "interval 0 3",
                                       "end 0 duration"));
  EXPECT_THAT(
      read.warnings,
      ElementsAre("WS1.jsonl:3: object not closed at byte 19; line skipped",
                  "WS1.jsonl:4: of a workstation without a start line before it; line skipped",
                  "WS1.jsonl:5: an interval not after the one before; line skipped",
                  "WS1.jsonl:6: line longer than 1 MiB; line skipped",
                  "WS1.jsonl:9: after the run's end line; line skipped",
                  "WS1.jsonl: 5 of 9 lines skipped"));
  EXPECT_FALSE(read.skipped);
  EXPECT_TRUE(read.lostAny);
}

TEST(RecordStream, NamesTenBadLinesThenSaysThereAreMore) {
  std::string record = startLine("WS1");
  for (int i = 0; i < 30; ++i) record += "x\n";
  const Read read = readRecord(record);
  ASSERT_EQ(read.warnings.size(), 12u);
  EXPECT_EQ(read.warnings[10], "WS1.jsonl: more bad lines; counted when the file ends");
  EXPECT_EQ(read.warnings.back(), "WS1.jsonl: 30 of 31 lines skipped");
}

// A start line of a run on another machine or process than startLine's.
std::string startLineOf(const std::string& workstation, const std::string& host, int pid,
                        Micros time) {
  std::string line = startLine(workstation, time);
  line.replace(line.find("\"pc-" + workstation + "\""), workstation.size() + 5, "\"" + host + "\"");
  line.replace(line.find("1234"), 4, std::to_string(pid));
  return line;
}

// Piece by piece: GCC 12 at -O3 warns of a "P" + std::string falsely.
std::string runName(int p) {
  std::string name = "P";
  name += std::to_string(p);
  return name;
}

TEST(RecordStream, LinesOfRunsAppendingToOneFileAtOnceBelongToTheirRuns) {
  // Five runs started together with --log all.jsonl, their lines as the appends mixed them;
  // then P1 again on another machine, while P2 still runs.
  std::string record;
  for (int p = 1; p <= 5; ++p) {
    record += startLineOf(runName(p), "pc", 100 + p, at(0.1 * p));
  }
  for (int s = 1; s <= 3; ++s) {
    for (int p = 5; p >= 1; --p) record += intervalLine(runName(p), at(s), {900});
  }
  for (int p = 1; p <= 5; p += 2) record += endLine(runName(p), at(3.5), "duration");
  record += startLineOf("P1", "other", 7, at(10)) + intervalLine("P2", at(4), {900}) +
            intervalLine("P1", at(11), {900}) + endLine("P2", at(4.5), "duration");
  const Read read = readRecord(record, 97);
  EXPECT_THAT(read.warnings, ElementsAre());
  std::vector<std::string> expected;
  for (int p = 1; p <= 5; ++p)
    expected.push_back("start P" + std::to_string(p) + " from WS1.jsonl");
  for (int s = 1; s <= 3; ++s) {
    for (int run = 4; run >= 0; --run) {
      expected.push_back("interval " + std::to_string(run) + " " + std::to_string(s));
    }
  }
  for (const char* line :
       {"end 0 duration", "end 2 duration", "end 4 duration", "start P1 from WS1.jsonl",
        "interval 1 4", "interval 5 11", "end 1 duration"}) {
    expected.push_back(line);
  }
  EXPECT_EQ(read.events, expected);

  // A run started again right after a line of the one before: its lines are its own.
  const Read restarted =
      readRecord(startLineOf("P1", "pc", 101, at(0)) + intervalLine("P1", at(1), {900}) +
                 startLineOf("P1", "pc", 102, at(1.5)) + intervalLine("P1", at(2), {900}));
  EXPECT_THAT(restarted.events, ElementsAre("start P1 from WS1.jsonl", "interval 0 1",
                                            "start P1 from WS1.jsonl", "interval 1 2"));

  // Run keys tell the two runs of P1 apart.
  RecordLineReader reader;
  const RunKey first = reader.read(withoutNewline(startLineOf("P1", "pc", 101, at(0)))).start.key();
  const RunKey again =
      reader.read(withoutNewline(startLineOf("P1", "other", 7, at(0)))).start.key();
  EXPECT_NE(first, again);
  EXPECT_EQ(first, (RunKey{"P1", "pc", 101}));
}

TEST(RecordStream, AByteOrderMarkBeforeTheFirstLineIsReadPast) {
  const std::string record = "\xEF\xBB\xBF" + startLine("WS1") + intervalLine("WS1", at(1), {900});
  for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
    const Read read = readRecord(record, piece);
    EXPECT_THAT(read.events, ElementsAre("start WS1 from WS1.jsonl", "interval 0 1"));
    EXPECT_THAT(read.warnings, ElementsAre());
  }
}

// The interval line with the writer's note of a step of its wall clock.
std::string steppedInterval(const std::string& workstation, Micros second, Micros stepUs) {
  std::string line = intervalLine(workstation, second, {900});
  return line.insert(line.size() - 2, ",\"clock_step_us\":" + std::to_string(stepUs));
}

TEST(RecordStream, AStepOfTheWallClockIsNeitherAStallNorALineOutOfOrder) {
  // The clock is stepped between the passes of second 2 and those of second 3.
  for (const Micros step : {Micros{3600} * kMicrosPerSecond, -Micros{3600} * kMicrosPerSecond,
                            -kMicrosPerSecond / 2, Micros{86400} * kMicrosPerSecond}) {
    SCOPED_TRACE(step);
    const Read read = readRecord(
        startLine("WS1", at(0.5)) + intervalLine("WS1", at(1), {900}) +
        intervalLine("WS1", at(2), {900}) + steppedInterval("WS1", at(3) + step, step) +
        intervalLine("WS1", at(4) + step, {900}) + endLine("WS1", at(4.5) + step, "duration"));
    EXPECT_THAT(read.warnings, ElementsAre());
    // On the clock the run started with: seconds 1 to 4, as they were.
    EXPECT_THAT(read.events, ElementsAre("start WS1 from WS1.jsonl", "interval 0 1", "interval 0 2",
                                         "interval 0 3", "interval 0 4", "end 0 duration"));
  }
  // An older record says nothing of steps: a step back is still a line out of order.
  const Read old = readRecord(startLine("WS1", at(0.5)) + intervalLine("WS1", at(2), {900}) +
                              intervalLine("WS1", at(1), {900}));
  EXPECT_THAT(old.warnings, ElementsAre(HasSubstr("not after the one before"),
                                        HasSubstr("1 of 3 lines skipped")));
  // A step beyond any clock's is a bad line, also when small steps add up to it.
  const Micros century = Micros{100} * 366 * 86400 * kMicrosPerSecond;
  const Read far =
      readRecord(startLine("WS1", at(0.5)) + steppedInterval("WS1", at(1), century + 1) +
                 steppedInterval("WS1", at(2), century / 2 + 1) +
                 steppedInterval("WS1", at(3), century / 2 + 1));
  EXPECT_THAT(far.warnings, ElementsAre(HasSubstr("beyond a hundred years"),
                                        HasSubstr("more than a hundred years"),
                                        HasSubstr("2 of 4 lines skipped")));
}

// The start lines a reading gives its sink, with the intervals read or skipped.
std::vector<std::string> startsRead(const std::string& bytes, std::size_t piece, bool skip,
                                    std::size_t& intervals) {
  Log log;
  RecordStream stream("WS1.jsonl", "4.9", log, [](const std::string&) {});
  if (skip) stream.skipIntervals();
  for (std::size_t i = 0; i < bytes.size(); i += piece) stream.feed(bytes.substr(i, piece));
  stream.finish();
  std::vector<std::string> starts;
  intervals = 0;
  for (const std::string& event : log.events) {
    if (event.starts_with("start ")) starts.push_back(event);
    if (event.starts_with("interval ")) ++intervals;
  }
  return starts;
}

// A skim that skips the intervals finds the start lines a whole reading finds, whatever
// form they are written in, and none that a whole reading refuses.
TEST(RecordStream, SkippingTheIntervalsFindsTheStartLinesOfAWholeReading) {
  std::string reordered = startLineOf("P7", "pc", 7, at(20));  // "type" last
  reordered.replace(0, std::string_view(R"({"type":"start",)").size(), "{");
  reordered.insert(reordered.size() - 2, R"(,"type":"start")");
  std::string spaced = startLineOf("P8", "pc", 8, at(21));
  spaced.insert(1, " ");
  const std::string twoTypes =
      R"({"type":"interval","type":"start",)" + startLineOf("P9", "pc", 9, at(22)).substr(16);
  const std::string appended = startLineOf("P1", "pc", 1, at(0)) +
                               intervalLine("P1", at(1), {900}) +
                               startLineOf("P2", "pc", 2, at(1.5)) +
                               intervalLine("P2", at(2), {900}) + intervalLine("P1", at(2), {900});
  const struct {
    const char* what;
    std::string bytes;
    std::size_t starts;
  } cases[] = {
      {"runs appended to one file", appended + endLine("P1", at(3.5), "duration"), 2},
      {"start lines in other forms",
       appended + reordered + spaced + intervalLine("P7", at(21), {9}), 4},
      {"a start line with a second type", appended + twoTypes, 2},
      {"a torn line and an overlong one",
       appended + intervalLine("P1", at(3), {900}).substr(0, 40) + "\n" +
           std::string(kMaxLineBytes + 1, 'x') + "\n" + startLineOf("P3", "pc", 3, at(4)),
       3},
      {"a later run of another version",
       appended + startLine("P4", at(5), "5.0") + startLineOf("P5", "pc", 5, at(6)), 2},
      {"a byte order mark", "\xEF\xBB\xBF" + appended, 2},
      {"an interval first", intervalLine("P1", at(1), {900}) + appended, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t piece : {std::size_t{97}, c.bytes.size()}) {
      std::size_t intervals = 0;
      const std::vector<std::string> whole = startsRead(c.bytes, piece, false, intervals);
      std::size_t skimmed = 0;
      EXPECT_EQ(startsRead(c.bytes, piece, true, skimmed), whole);
      EXPECT_EQ(whole.size(), c.starts);
      EXPECT_EQ(skimmed, 0u);
    }
  }
}

}  // namespace
}  // namespace tav49
