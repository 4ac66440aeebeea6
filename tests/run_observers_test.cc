// The options' observers at work against a scripted RecordHost: the lines of the record,
// the seconds its passes are counted in, the count and the time that end the run, and what
// a failing record does.
#include "app/run_observers.h"

#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fake_record_host.h"
#include "record/record_lines.h"
#include "report/fleet.h"
#include "report/record_stream.h"

namespace tav49 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

RunOptions logged(RunOptions options = {}) {
  options.logPath = "run.log";
  return options;
}

// A step of a pass's file work as the host and the pass cycle take it: the clock read
// when the observers ask for the step, and after the last close the observers told.
void step(RunObservers& run, FakeRecordHost& host, FileWorkStep step) {
  readFileWorkClock(run.fileWorkClock(), step, [&] { return host.monotonicNanoseconds(); });
  if (step == FileWorkStep::kClosesDone) run.fileWorkDone();
}

// One pass whose file work takes opensUs, writesUs and closesUs, in UTC second `second`
// (the clocks run on to its start when they are before it); returns whether the run ends
// there.
bool pass(RunObservers& run, FakeRecordHost& host, std::int64_t second, std::int64_t opensUs = 300,
          std::int64_t writesUs = 500, std::int64_t closesUs = 200) {
  if (host.wallUs(host.monotonicNs) < second * 1'000'000) host.runClocksTo({second, 0});
  step(run, host, FileWorkStep::kBegins);
  host.monotonicNs += opensUs * 1000;
  step(run, host, FileWorkStep::kOpensDone);
  host.monotonicNs += writesUs * 1000;
  step(run, host, FileWorkStep::kWritesDone);
  host.monotonicNs += closesUs * 1000;
  step(run, host, FileWorkStep::kClosesDone);
  host.monotonicNs += 50'000;  // the panel and the key poll, outside the pass
  return run.passWatchers()->passEnds();
}

// The record opened for a name, the run begun in its test directory.
void openAndBegin(RunObservers& run, const std::string& name) {
  run.open(name);
  run.begin();
}

TEST(RunObservers, RecordsAStartLineIntervalsByTheSecondAndAnEndLine) {
  FakeRecordHost host;
  RunObservers run(logged(), host);
  openAndBegin(run, "WS\xE1");  // code page 437 sharp s
  ASSERT_EQ(host.lines.size(), 1u);
  EXPECT_EQ(host.lines[0],
            "{\"type\":\"start\",\"workstation\":\"WS\xC3\x9F\",\"host\":\"node-7\",\"pid\":4321,"
            "\"version\":\"4.9\",\"directory\":\"/share/WS\","
            "\"time\":\"2027-01-01T00:00:00.250000Z\",\"histogram\":\"log-linear-8bit-us\"}\n");
  EXPECT_EQ(host.events, (std::vector<std::string>{"open run.log", "arm \"WS\xC3\x9F\"", "start",
                                                   "line start"}));
  EXPECT_EQ(host.armedStartLine, "") << "the start line is in: an emergency end writes none";

  EXPECT_FALSE(pass(run, host, kSecond, 300, 500, 200));
  EXPECT_FALSE(pass(run, host, kSecond, 100, 900, 100));
  EXPECT_EQ(host.lines.size(), 1u) << "a pass that ends no interval writes nothing";
  EXPECT_FALSE(pass(run, host, kSecond + 2, 200, 200, 600));
  ASSERT_EQ(host.lines.size(), 2u);
  EXPECT_EQ(host.lines[1],
            "{\"type\":\"interval\",\"workstation\":\"WS\xC3\x9F\","
            "\"start\":\"2027-01-01T00:00:00.000000Z\",\"end\":\"2027-01-01T00:00:01.000000Z\","
            "\"passes\":2,\"pass_us\":{\"min\":1000,\"p50\":1000,\"p90\":1096,\"p99\":1096,"
            "\"max\":1100},\"phase_max_us\":{\"open\":300,\"write\":900,\"close\":200},"
            "\"histogram_us\":[[1000,1],[1096,1]]}\n");

  EXPECT_EQ(host.passesNoted, 3u) << "the count an emergency end line gives";

  host.runClocksTo({kSecond + 2, 500000});
  run.ended(0);
  ASSERT_EQ(host.lines.size(), 4u);
  EXPECT_THAT(host.lines[2], StartsWith("{\"type\":\"interval\",\"workstation\":\"WS\xC3\x9F\","
                                        "\"start\":\"2027-01-01T00:00:02.000000Z\""));
  EXPECT_THAT(host.lines[2], HasSubstr("\"passes\":1,"));
  EXPECT_EQ(host.lines[3],
            "{\"type\":\"end\",\"workstation\":\"WS\xC3\x9F\","
            "\"time\":\"2027-01-01T00:00:02.500000Z\",\"ending\":\"quit\",\"status\":0,"
            "\"passes_completed\":3,\"cause\":null}\n");
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"open run.log", "arm \"WS\xC3\x9F\"", "start", "line start",
                                      "line interval", "line interval", "end", "line end"}));
}

TEST(RunObservers, AStepOfTheWallClockIsNotedOnTheLineOfTheSecondAfterIt) {
  for (const std::int64_t stepUs :
       {std::int64_t{3'600'000'000}, std::int64_t{-3'600'000'000}, std::int64_t{-500'000}}) {
    SCOPED_TRACE(stepUs);
    FakeRecordHost host;
    RunObservers run(logged(), host);
    run.open("WS");
    run.begin();
    // Passes of 1 ms every 200 ms; the wall clock is stepped after pass 7.
    for (int p = 0; p < 14; ++p) {
      if (p == 7) {
        const std::int64_t wallUs = host.wallUs(host.monotonicNs) + stepUs;
        host.setWallClock({wallUs / 1'000'000, static_cast<std::int32_t>(wallUs % 1'000'000)});
      }
      step(run, host, FileWorkStep::kBegins);
      step(run, host, FileWorkStep::kOpensDone);
      step(run, host, FileWorkStep::kWritesDone);
      host.monotonicNs += 1'000'000;
      step(run, host, FileWorkStep::kClosesDone);
      host.monotonicNs += 199'000'000;
    }
    run.ended(0);
    int noted = 0;
    for (const std::string& line : host.lines) {
      if (line.find("\"clock_step_us\":") == std::string::npos) continue;
      ++noted;
      EXPECT_THAT(line, HasSubstr("\"clock_step_us\":" + std::to_string(stepUs) + "}\n"));
    }
    EXPECT_EQ(noted, 1) << ::testing::PrintToString(host.lines);

    // The report reads it as the run it was: no stall, no line lost, the pace of 2.8 s.
    Fleet fleet;
    RecordStream stream("r", "4.9", fleet, [](const std::string& m) { ADD_FAILURE() << m; });
    for (const std::string& line : host.lines) stream.feed(line);
    stream.finish();
    ASSERT_EQ(fleet.runs().size(), 1u);
    const Figures figures = Fleet::figuresOf(fleet.runs()[0]);
    EXPECT_EQ(figures.passes, 14u);
    EXPECT_LT(figures.longestGap, 2 * kMicrosPerSecond);
    EXPECT_GT(figures.passesPerSecond, 4.0);
  }
}

// A pass's second comes from its own monotonic reading: the wall clock is read at the
// first pass, then once a second, by the passes that end from a millisecond before the
// predicted next second on. Every pass is still counted in the second the wall clock
// showed at its end, also while the wall clock is slewed as fast as NTP slews it (500 ppm).
TEST(RunObservers, EachPassIsCountedInTheSecondTheWallClockShowsAtItsEnd) {
  for (const std::int64_t slewPpm : {0, 500, -500}) {
    SCOPED_TRACE(slewPpm);
    FakeRecordHost host;
    host.slewPpm = slewPpm;
    RunObservers run(logged(), host);
    openAndBegin(run, "WS");
    const int readingsBefore = host.utcReadings;
    // 30,000 passes of 97 us file work and 3 us beyond: three seconds and a bit.
    std::map<std::int64_t, int> passesBySecond;
    for (int p = 0; p < 30000; ++p) {
      step(run, host, FileWorkStep::kBegins);
      host.monotonicNs += 40'000;
      step(run, host, FileWorkStep::kOpensDone);
      host.monotonicNs += 40'000;
      step(run, host, FileWorkStep::kWritesDone);
      host.monotonicNs += 17'000;
      step(run, host, FileWorkStep::kClosesDone);
      ++passesBySecond[host.wallUs(host.monotonicNs) / 1'000'000];
      host.monotonicNs += 3'000;
    }
    const int readings = host.utcReadings - readingsBefore;
    run.ended(0);
    ASSERT_EQ(host.lines.size(), passesBySecond.size() + 2);
    std::size_t at = 1;
    for (const auto& [second, passes] : passesBySecond) {
      char start[kIsoTimeLength];
      putIsoTime(start, {second, 0});
      EXPECT_THAT(host.lines[at],
                  HasSubstr("\"start\":\"" + std::string(start, kIsoTimeLength) + "\""));
      EXPECT_THAT(host.lines[at], HasSubstr("\"passes\":" + std::to_string(passes) + ","));
      EXPECT_THAT(host.lines[at], Not(HasSubstr("clock_step_us"))) << "slewing is no step";
      ++at;
    }
    // The first pass, then about ten a second (those in the last millisecond).
    EXPECT_GE(readings, 4);
    EXPECT_LE(readings, 1 + 4 * 12);
  }
}

struct LimitCase {
  const char* what;
  RunOptions options;
  int passesBeforeTheEnd;  // passes that do not end the run
  const char* ending;
};

TEST(RunObservers, ACountOrATimeEndsTheRunAtTheEndOfThePassThatReachesIt) {
  // Each pass takes 1 ms of file work and 0.05 ms beyond it; the run begins 0.2 ms before
  // its first pass.
  const std::vector<LimitCase> cases = {
      {"one pass", {.passes = 1}, 0, "passes"},
      {"50 passes", {.passes = 50}, 49, "passes"},
      {"a second: reached in pass 953", {.durationSeconds = 1}, 952, "duration"},
      {"the count before the time", {.passes = 10, .durationSeconds = 1}, 9, "passes"},
      {"the time before the count", {.passes = 5000, .durationSeconds = 1}, 952, "duration"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeRecordHost host;
    RunObservers run(logged(c.options), host);
    openAndBegin(run, "WS");
    host.monotonicNs += 200'000;
    int passes = 0;
    while (!pass(run, host, kSecond + passes / 1000) && passes < 100000) ++passes;
    EXPECT_EQ(passes, c.passesBeforeTheEnd);
    run.ended(0);
    EXPECT_THAT(host.lines.back(), HasSubstr("\"ending\":\"" + std::string(c.ending) + "\""));
    EXPECT_THAT(host.lines.back(),
                HasSubstr("\"passes_completed\":" + std::to_string(passes + 1) + ","));
  }
}

TEST(RunObservers, TheQuitCommandInThePassThatReachesTheCountIsAQuit) {
  FakeRecordHost host;
  RunObservers run(logged({.passes = 1}), host);
  openAndBegin(run, "WS");
  for (FileWorkStep each : {FileWorkStep::kBegins, FileWorkStep::kOpensDone,
                            FileWorkStep::kWritesDone, FileWorkStep::kClosesDone}) {
    step(run, host, each);
  }
  run.ended(0);  // the quit key came before the end of the pass
  EXPECT_THAT(host.lines.back(), HasSubstr("\"ending\":\"quit\""));
}

TEST(RunObservers, OnlyOptionsThatWatchPassesGetAnObserver) {
  FakeRecordHost host;
  EXPECT_EQ(RunObservers({}, host).passWatchers(), nullptr);
  EXPECT_EQ(
      RunObservers({.startAt = StartAt{.epoch = true, .epochSeconds = 9}}, host).passWatchers(),
      nullptr);
  EXPECT_NE(RunObservers(logged(), host).passWatchers(), nullptr);
  EXPECT_NE(RunObservers({.passes = 3}, host).passWatchers(), nullptr);
  EXPECT_NE(RunObservers({.durationSeconds = 3}, host).passWatchers(), nullptr);
}

TEST(RunObservers, WaitsForTheStartOnlyWhenAsked) {
  FakeRecordHost host;
  RunObservers({}, host).waitForStart();
  EXPECT_TRUE(host.events.empty());
  RunObservers({.startAt = StartAt{.epoch = true, .epochSeconds = 9}}, host).waitForStart();
  EXPECT_EQ(host.events, std::vector<std::string>{"wait 9"});
}

TEST(RunObservers, WithoutALogNothingIsRecorded) {
  FakeRecordHost host;
  RunObservers run({.passes = 2}, host);
  openAndBegin(run, "WS");
  EXPECT_FALSE(pass(run, host, kSecond));
  EXPECT_TRUE(pass(run, host, kSecond + 1));
  run.ended(0);
  run.trapped(Failure(EIO, "Input/output error", "write WS1"), 1);
  EXPECT_TRUE(host.lines.empty());
  EXPECT_TRUE(host.events.empty());
}

TEST(RunObservers, ATrapEndsTheRecordWithItsCause) {
  FakeRecordHost host;
  RunObservers run(logged(), host);
  openAndBegin(run, "WS");
  pass(run, host, kSecond);
  run.trapped(Failure(ENOSPC, "No space left on device", "write WS13"), 1);
  ASSERT_EQ(host.lines.size(), 3u);
  EXPECT_THAT(host.lines[1], HasSubstr("\"passes\":1,"));
  EXPECT_THAT(host.lines[2], HasSubstr("\"ending\":\"trap\",\"status\":1,\"passes_completed\":1,"
                                       "\"cause\":\"error 28: No space left on device "
                                       "(write WS13)\"}\n"));
}

// A run whose record is open and that fails before its first pass is in the record: a
// start line (the directory it was about to make) and its end line, at the trap. Until
// then, an emergency end would write that start line itself.
TEST(RunObservers, ATrapBeforeTheFirstPassWritesAStartAndAnEndLine) {
  FakeRecordHost host;
  RunObservers run(logged(), host);
  run.open("WS");
  EXPECT_TRUE(host.lines.empty()) << "nothing is written while the run waits";
  const std::string startLine =
      "{\"type\":\"start\",\"workstation\":\"WS\",\"host\":\"node-7\",\"pid\":4321,"
      "\"version\":\"4.9\",\"directory\":\"/share/WS/WS\","
      "\"time\":\"2027-01-01T00:00:00.250000Z\",\"histogram\":\"log-linear-8bit-us\"}\n";
  EXPECT_EQ(host.armedStartLine, startLine);

  host.runClocksTo({kSecond + 60, 0});
  run.trapped(Failure(EEXIST, "File exists", "make directory WS"), 1);
  ASSERT_EQ(host.lines.size(), 2u);
  EXPECT_THAT(host.lines[0], HasSubstr("\"directory\":\"/share/WS/WS\","
                                       "\"time\":\"2027-01-01T00:01:00.000000Z\""));
  EXPECT_EQ(host.lines[1],
            "{\"type\":\"end\",\"workstation\":\"WS\",\"time\":\"2027-01-01T00:01:00.000000Z\","
            "\"ending\":\"trap\",\"status\":1,\"passes_completed\":0,"
            "\"cause\":\"error 17: File exists (make directory WS)\"}\n");
}

// A name refused before the record opens (no open) leaves nothing to write.
TEST(RunObservers, WithoutAnOpenRecordATrapWritesNothing) {
  FakeRecordHost host;
  RunObservers run(logged(), host);
  run.trapped(Failure(EINVAL, "invalid name", "make directory W.S"), 1);
  EXPECT_TRUE(host.lines.empty());
  EXPECT_TRUE(host.events.empty());
}

// A record write that fails throws (the run goes to the trap), and nothing more is tried.
TEST(RunObservers, AFailedRecordWriteIsThrownAndEndsTheRecord) {
  FakeRecordHost host;
  host.appendsBeforeFailure = 1;  // the start line
  RunObservers run(logged(), host);
  openAndBegin(run, "WS");
  pass(run, host, kSecond);
  try {
    pass(run, host, kSecond + 1);
    ADD_FAILURE() << "the interval line was taken";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), ENOSPC);
  }
  run.trapped(Failure(ENOSPC, "No space left on device", "write r"), 1);
  EXPECT_EQ(host.lines.size(), 1u);
  EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "end"), 0);
}

TEST(RunObservers, AFailedEndLineAtTheQuitIsThrown) {
  FakeRecordHost host;
  host.appendsBeforeFailure = 2;  // the start line and the last interval
  RunObservers run(logged(), host);
  openAndBegin(run, "WS");
  pass(run, host, kSecond);
  EXPECT_THROW(run.ended(0), Failure);
  run.trapped(Failure(ENOSPC, "No space left on device", "write r"), 1);
  EXPECT_EQ(host.lines.size(), 2u);
}

}  // namespace
}  // namespace tav49
