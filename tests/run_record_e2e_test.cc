// The options end to end: bad words refused before anything happens, runs ended by a
// count or a time, a start that waits, and the run record of every ending.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "expected_screens.h"
#include "record_reading.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

std::string print(const std::vector<std::string>& args) {
  return ::testing::PrintToString(args);
}

// "@SECONDS" for --start-at.
std::string epochWord(time_t seconds) {
  std::string word = std::to_string(seconds);
  word.insert(word.begin(), '@');
  return word;
}

struct RefusedCase {
  std::vector<std::string> args;
  int code;
  std::string line;  // on standard error
};

// A bad option, or a record that cannot be opened, is one line and nothing else: no
// screen, no test directory (a record file that opens is made, though).
TEST(RunRecordE2e, BadWordsAndRecordsThatCannotOpenAreOneLineAndNothingElse) {
  const std::vector<RefusedCase> cases = {
      {{"--version=1", "x"}, 2, "Tav49: unknown option \"--version=1\" (see tav49 --help)"},
      {{"--lg", "f", "WS"}, 2, "Tav49: unknown option \"--lg\" (see tav49 --help)"},
      {{"--passes", "0", "WS"}, 2, "Tav49: bad value \"0\" for --passes (see tav49 --help)"},
      {{"--duration", "5d", "WS"}, 2, "Tav49: bad value \"5d\" for --duration (see tav49 --help)"},
      {{"--start-at", "25:00:00", "WS"},
       2,
       "Tav49: bad value \"25:00:00\" for --start-at (see tav49 --help)"},
      {{"--log"}, 2, "Tav49: option --log needs a value (see tav49 --help)"},
      {{"--log", "missing/run.log", "WS"},
       1,
       "Tav49: error 2: No such file or directory (open missing/run.log)"},
      {{"--log", ".", "WS"}, 1, "Tav49: error 21: Is a directory (open .)"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(print(c.args));
    TemporaryDirectory dir;
    TerminalSession session({.args = c.args, .directory = dir.path()});
    const ExitStatus status = session.waitForExit();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(session.errors(), c.line + "\n");
    EXPECT_EQ(session.output(), "") << "nothing is drawn";
    EXPECT_TRUE(sameModes(session.modesBefore(), session.modesNow()));
    EXPECT_TRUE(listDirectory(dir.path()).empty());
  }
}

// A FIFO is a record target when something reads it (a collector); with no reader it
// is one line at once, status 1, and nothing drawn or made.
TEST(RunRecordE2e, AFifoWithNoReaderIsRefusedAndOneWithAReaderTakesTheRecord) {
  TemporaryDirectory dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    TerminalSession session({.args = {"--log", "fifo", "WS"}, .directory = dir.path()});
    const ExitStatus status = session.waitForExit(20);
    ASSERT_FALSE(status.timedOut) << "waits for a reader";
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(session.errors(), "Tav49: error 6: no reader on the FIFO (open fifo)\n");
    EXPECT_EQ(session.output(), "") << "nothing is drawn";
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"fifo"}));
  }
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  TerminalSession session(
      {.args = {"--log", "fifo", "--passes", "3", "WS"}, .directory = dir.path()});
  std::string lines;
  const auto readWhatCame = [&] {
    char bytes[4096];
    ssize_t count;
    while ((count = read(reader, bytes, sizeof bytes)) > 0) lines.append(bytes, count);
  };
  const ExitStatus status = session.waitForExit(20);
  readWhatCame();
  close(reader);
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0) << session.errors();
  EXPECT_TRUE(lines.starts_with("{\"type\":\"start\"")) << lines;
  EXPECT_NE(lines.find("{\"type\":\"end\""), std::string::npos) << lines;
  EXPECT_TRUE(lines.ends_with("}\n")) << lines;
}

// 50 passes and the run ends as the quit does; the record, relative to the directory the
// program started in, holds all 50.
TEST(RunRecordE2e, FiftyPassesEndTheRunAndTheRecordCountsThem) {
  TemporaryDirectory dir;
  TerminalSession session(
      {.args = {"--passes", "50", "--log", "run.log", "WS"}, .directory = dir.path()});
  expectEnding(session, session.waitForExit(30), 0);
  expectScreen(session, farewellScreen());
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"run.log"})
      << "the test files are deleted, and their directory with them";

  const Record record = readRecord(dir.path() + "/run.log");
  expectOneRun(record, "WS");
  EXPECT_EQ(textField(record.lines.front(), "directory"), dir.path() + "/WS");
  EXPECT_EQ(numberField(record.lines.front(), "pid"), session.pid());
  EXPECT_EQ(intervalPasses(record), 50);
  const std::string& end = record.lines.back();
  EXPECT_EQ(textField(end, "ending"), "passes") << end;
  EXPECT_EQ(numberField(end, "status"), 0) << end;
  EXPECT_EQ(numberField(end, "passes_completed"), 50) << end;
  EXPECT_EQ(rawField(end, "cause"), "null") << end;
}

// A second run appends its own start line to the same record.
TEST(RunRecordE2e, ASecondRunAppends) {
  TemporaryDirectory dir;
  for (const char* name : {"A", "B"}) {
    TerminalSession session(
        {.args = {"--passes=3", "--log=run.log", name}, .directory = dir.path()});
    expectEnding(session, session.waitForExit(30), 0);
  }
  const Record record = readRecord(dir.path() + "/run.log");
  const auto starts = linesOfType(record, "start");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(textField(starts[0], "workstation"), "A");
  EXPECT_EQ(textField(starts[1], "workstation"), "B");
  EXPECT_EQ(linesOfType(record, "end").size(), 2u);
}

// Two seconds: the run ends at the pass that reaches them; its intervals cover them.
TEST(RunRecordE2e, ADurationEndsTheRunAndItsIntervalsSpanIt) {
  TemporaryDirectory dir;
  TerminalSession session(
      {.args = {"--duration", "2", "--log", "run.log", "WS"}, .directory = dir.path()});
  expectEnding(session, session.waitForExit(30), 0);
  expectScreen(session, farewellScreen());
  EXPECT_FALSE(exists(dir.path() + "/WS"));

  const Record record = readRecord(dir.path() + "/run.log");
  expectOneRun(record, "WS");
  const auto intervals = linesOfType(record, "interval");
  ASSERT_FALSE(intervals.empty());
  const double first = secondsOf(textField(intervals.front(), "start"));
  const double last = secondsOf(textField(intervals.back(), "end"));
  EXPECT_GE(last - first, 2.0);
  const std::string& end = record.lines.back();
  EXPECT_EQ(textField(end, "ending"), "duration") << end;
  EXPECT_EQ(numberField(end, "passes_completed"), intervalPasses(record)) << end;
  EXPECT_GE(secondsOf(textField(end, "time")) - secondsOf(textField(record.lines[0], "time")), 2.0);
}

// A start a few seconds ahead: nothing is made before then.
TEST(RunRecordE2e, AStartTimeAheadMakesNothingBeforeIt) {
  TemporaryDirectory dir;
  // Far enough ahead that a start-up slowed by a loaded machine (and the sanitizers) is
  // still before the start time, not past its 2 s of grace.
  const time_t startAt = time(nullptr) + 8;
  TerminalSession session(
      {.args = {"--start-at", epochWord(startAt), "--log", "run.log", "--passes", "2", "WS"},
       .directory = dir.path()});
  const std::string testDirectory = dir.path() + "/WS";
  // Looked at before the clock is read: a directory seen while the clock still says
  // earlier was made before the start time (the other order races the start).
  // The clock read is the one the program waits on: time() reads a coarse clock that can
  // lag CLOCK_REALTIME by a tick, and would still say "earlier" just after the start.
  for (;;) {
    const bool made = exists(testDirectory);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec >= startAt) break;
    EXPECT_FALSE(made) << "made before the start time";
    session.pump(0.1);
  }
  expectEnding(session, session.waitForExit(30), 0);
  const Record record = readRecord(dir.path() + "/run.log");
  expectOneRun(record, "WS");
  EXPECT_GE(secondsOf(textField(record.lines.front(), "time")), static_cast<double>(startAt));
}

// Ctrl-C while waiting for the start ends the program as it always does; the record says
// so: a start line (the directory it was about to make) and the end line, with no pass.
TEST(RunRecordE2e, CtrlCWhileWaitingEndsTheProgramAndTheRecordSaysSo) {
  TemporaryDirectory dir;
  const time_t startAt = time(nullptr) + 600;
  TerminalSession session({.args = {"--start-at", epochWord(startAt), "--log", "run.log", "WS"},
                           .directory = dir.path()});
  session.pump(0.3);
  session.type("\x03");
  expectEnding(session, session.waitForExit(), 130);
  EXPECT_FALSE(exists(dir.path() + "/WS"));
  const Record record = readRecord(dir.path() + "/run.log");
  ASSERT_EQ(record.lines.size(), 2u);
  EXPECT_EQ(textField(record.lines[0], "type"), "start");
  EXPECT_EQ(textField(record.lines[0], "directory"), dir.path() + "/WS");
  EXPECT_EQ(textField(record.lines[0], "time"), textField(record.lines[1], "time"));
  EXPECT_EQ(textField(record.lines[1], "ending"), "signal");
  EXPECT_EQ(textField(record.lines[1], "cause"), "SIGINT");
  EXPECT_EQ(numberField(record.lines[1], "passes_completed"), 0);
}

// A test directory already there: the error screen, and the record holds the run with its
// cause, so that a fleet report shows it.
TEST(RunRecordE2e, AFailureAtTheDirectoryStepIsInTheRecord) {
  TemporaryDirectory dir;
  ASSERT_EQ(mkdir((dir.path() + "/WS").c_str(), 0777), 0);
  TerminalSession session({.args = {"--log", "run.log", "WS"}, .directory = dir.path()});
  expectEnding(session, session.waitForExit(), 1);
  const Record record = readRecord(dir.path() + "/run.log");
  ASSERT_EQ(record.lines.size(), 2u);
  EXPECT_EQ(textField(record.lines[0], "workstation"), "WS");
  const std::string& end = record.lines[1];
  EXPECT_EQ(textField(end, "ending"), "trap") << end;
  EXPECT_EQ(numberField(end, "passes_completed"), 0) << end;
  EXPECT_EQ(textField(end, "cause"), "error 17: File exists (make directory WS)") << end;
}

struct NameCase {
  std::vector<std::string> args;
  int code;
};

// A missing, too long or refused name makes nothing, not even the record.
TEST(RunRecordE2e, ARefusedOrMissingNameMakesNoRecord) {
  const std::vector<NameCase> cases = {
      {{"--log", "WS9"}, 2},                 // WS9 is the record; no name
      {{"--log", "run.log", "TOOLONG"}, 2},  // more than 6 characters
      {{"--log", "run.log", "W.S"}, 1},      // a dot: the error screen
      {{"--log", "run.log", "W/S"}, 1},      // a slash
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(print(c.args));
    TemporaryDirectory dir;
    TerminalSession session({.args = c.args, .directory = dir.path()});
    expectEnding(session, session.waitForExit(), c.code);
    EXPECT_TRUE(listDirectory(dir.path()).empty());
  }
}

// A start time gone by more than the grace of 2 s is one line saying how late, status 2,
// nothing made; one that is now starts at once (the grace to the second is a unit test's).
TEST(RunRecordE2e, AStartTimeThatHasPassedIsRefusedButForTheGrace) {
  TemporaryDirectory dir;
  const time_t past = time(nullptr) - 60;
  TerminalSession late(
      {.args = {"--start-at", epochWord(past), "--log", "run.log", "WS"}, .directory = dir.path()});
  const ExitStatus status = late.waitForExit();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 2);
  EXPECT_THAT(late.errors(),
              ::testing::MatchesRegex("Tav49: the start time @" + std::to_string(past) +
                                      " passed 6[0-9] s ago \\(see tav49 --help\\)\n"));
  EXPECT_EQ(late.output(), "");
  EXPECT_TRUE(listDirectory(dir.path()).empty());

  TerminalSession onTime({.args = {"--start-at", epochWord(time(nullptr)), "--passes", "1", "WS"},
                          .directory = dir.path()});
  expectEnding(onTime, onTime.waitForExit(30), 0);
}

struct SignalCase {
  const char* what;
  int signal;  // 0: the terminal is hung up
  std::vector<std::string> endings;
  std::vector<std::string> causes;
  int status;
};

// A signal, or the terminal going away, ends the run at once; the handler writes the end
// line. The passes of the last unfinished second are in passes_completed only.
TEST(RunRecordE2e, SignalsAndAHangUpWriteTheEndLine) {
  const std::vector<SignalCase> cases = {
      {"SIGTERM", SIGTERM, {"signal"}, {"SIGTERM"}, 128 + SIGTERM},
      {"SIGINT", SIGINT, {"signal"}, {"SIGINT"}, 128 + SIGINT},
      {"SIGQUIT", SIGQUIT, {"signal"}, {"SIGQUIT"}, 128 + SIGQUIT},
      {"SIGUSR1, whose default would end the program",
       SIGUSR1,
       {"signal"},
       {"SIGUSR1"},
       128 + SIGUSR1},
      // The kernel sends SIGHUP, or a write finds the terminal gone first.
      {"hang-up", 0, {"signal", "terminal"}, {"SIGHUP", "terminal gone"}, 128 + SIGHUP},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    TerminalSession session({.args = {"--log", "run.log", "WS"}, .directory = dir.path()});
    ASSERT_TRUE(session.waitUntil([&] { return runCounterShown(session) >= 20; }, 30));
    session.pump(1.1);  // into another second, so that an interval line is written
    if (c.signal != 0) {
      session.signal(c.signal);
    } else {
      session.hangUp();
    }
    const ExitStatus status = session.waitForExit(10);
    ASSERT_TRUE(status.exited);
    EXPECT_EQ(status.code, c.status);

    const Record record = readRecord(dir.path() + "/run.log");
    expectOneRun(record, "WS");
    const std::string& end = record.lines.back();
    EXPECT_THAT(c.endings, ::testing::Contains(textField(end, "ending"))) << end;
    EXPECT_THAT(c.causes, ::testing::Contains(textField(end, "cause"))) << end;
    EXPECT_EQ(numberField(end, "status"), c.status) << end;
    EXPECT_GE(numberField(end, "passes_completed"), intervalPasses(record)) << end;
    EXPECT_GE(intervalPasses(record), 1) << "a second went by";
  }
}

}  // namespace
}  // namespace tav49
