/*
 * Word lists are run through the option parser as if they came from a command line, and the
 * outcome is compared with tables of expected results. Accepted lists are judged by the options
 * returned, and refused ones by the exact text of the Failure thrown. A last table hands a start
 * time and a made-up current time to the check for late starts, so no real clock is read. Each
 * table is walked by one loop, and a new case is normally just a new row.
 */
#include "app/run_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"

namespace tav49 {
namespace {

// Builds an argument array shaped like the one main receives, with the program name at index 0, so
// positions in the result count from there: for {"WS"} the name is at 1. The pointers are borrowed
// from the strings in arguments, which must stay alive and unchanged during the call.
RunOptions parse(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"tav49"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  // The closing null pointer is in the array but not in the count: {"--log", "f", "WS"} makes five
  // entries and a count of 4.
  return parseRunOptions(static_cast<int>(argv.size()) - 1, argv.data());
}

StartAt clock(int hour, int minute, int second) {
  return {.hour = hour, .minute = minute, .second = second};
}

// The flag marks the value as a moment rather than a time of day, which is what lets second 0
// ("@0") stand as a real start time.
StartAt epoch(std::int64_t seconds) {
  return {.epoch = true, .epochSeconds = seconds};
}

struct GoodCase {
  const char* what;
  std::vector<std::string> arguments;
  // Index of the first name word, with options, their values and a closing -- skipped: "--log
  // run.log WS" gives 3, "--log=run.log WS" gives 2. With no name it equals the argument count, as
  // in "--passes 3", which also gives 3.
  int nameStart;
  // From here on a row may stop early, and {} skips a field. What is left out is still checked:
  // the parser must leave that option unset.
  std::optional<std::string> logPath = std::nullopt;
  std::optional<std::uint64_t> passes = std::nullopt;
  // Always in seconds, whatever unit was typed: 15m is 900. The limit comes from a signed 64-bit
  // count of nanoseconds, which holds 9223372036 whole seconds; 2562047h is 9223369200 and fits,
  // while one hour more is 9223372800 and does not.
  std::optional<std::int64_t> durationSeconds = std::nullopt;
  std::optional<StartAt> startAt = std::nullopt;
};

TEST(RunOptions, ReadsTheOptionsBeforeTheName) {
  const std::vector<GoodCase> cases = {
      {"no argument", {}, 1},
      {"a name alone", {"WS"}, 1},
      {"a name of several words", {"A", "B"}, 1},
      {"a name that begins with one dash", {"-A"}, 1},
      {"a lone dash", {"-"}, 1},
      {"an option after the name is part of the name", {"WS", "--log", "f"}, 1},
      {"--log FILE", {"--log", "run.log", "WS"}, 3, "run.log"},
      {"--log=FILE", {"--log=run.log", "WS"}, 2, "run.log"},
      {"--log=FILE with an equals sign in it", {"--log=a=b", "WS"}, 2, "a=b"},
      {"a log path that begins with dashes", {"--log", "--x", "WS"}, 3, "--x"},
      {"--passes N", {"--passes", "50", "WS"}, 3, {}, 50},
      {"--passes=N", {"--passes=1", "WS"}, 2, {}, 1},
      {"the largest pass count",
       {"--passes", "18446744073709551615", "WS"},
       3,
       {},
       18446744073709551615u},
      {"--duration in seconds", {"--duration", "90", "WS"}, 3, {}, {}, 90},
      {"--duration with s", {"--duration", "90s", "WS"}, 3, {}, {}, 90},
      {"--duration with m", {"--duration", "15m", "WS"}, 3, {}, {}, 900},
      {"--duration with h", {"--duration=2h", "WS"}, 2, {}, {}, 7200},
      // The longest a count of nanoseconds holds, in each unit.
      {"--duration at its longest", {"--duration", "9223372036", "WS"}, 3, {}, {}, 9223372036},
      {"--duration in h at its longest", {"--duration", "2562047h", "WS"}, 3, {}, {}, 9223369200},
      {"--start-at a clock time", {"--start-at", "07:05:00", "WS"}, 3, {}, {}, {}, clock(7, 5, 0)},
      {"--start-at the last second of a day",
       {"--start-at", "23:59:59", "WS"},
       3,
       {},
       {},
       {},
       clock(23, 59, 59)},
      {"--start-at midnight", {"--start-at=00:00:00", "WS"}, 2, {}, {}, {}, clock(0, 0, 0)},
      {"--start-at an epoch second",
       {"--start-at", "@1798761600", "WS"},
       3,
       {},
       {},
       {},
       epoch(1798761600)},
      {"all of them",
       {"--log", "f", "--passes", "5", "--duration", "1m", "--start-at", "@0", "WS"},
       9,
       "f",
       5,
       60,
       epoch(0)},
      {"-- ends the options", {"--", "--WS"}, 2},
      {"-- after an option", {"--passes", "3", "--", "--passes"}, 4, {}, 3},
      {"-- alone: no name", {"--"}, 2},
      {"options and no name", {"--passes", "3"}, 3, {}, 3},
      {"a name word after -- that is --", {"--", "--"}, 2},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A Failure thrown here leaves the loop, so the rows after it are not run; a mere mismatch
    // below lets them go on.
    const RunOptions options = parse(c.arguments);
    EXPECT_EQ(options.nameStart, c.nameStart);
    EXPECT_EQ(options.logPath, c.logPath);
    EXPECT_EQ(options.passes, c.passes);
    EXPECT_EQ(options.durationSeconds, c.durationSeconds);
    EXPECT_EQ(options.startAt, c.startAt);
  }
}

// -h, --help, -V and --version answer where an option may stand, the first of them
// winning; elsewhere they are a name or a value like any other word.
TEST(RunOptions, HelpAndVersionAnswerAndTheFirstOfThemWins) {
  struct Case {
    std::vector<std::string> arguments;
    // Empty when the words ask for neither help nor version.
    std::optional<Answer> answer;
    // Shows where a word went that looks like an option: in "--log -h WS" the -h is taken as the
    // path, so no answer is set.
    std::optional<std::string> logPath = std::nullopt;
  };
  const std::vector<Case> cases = {
      {{"-h"}, Answer::help},
      {{"--help"}, Answer::help},
      {{"-V"}, Answer::version},
      {{"--version"}, Answer::version},
      {{"--version", "--help"}, Answer::version},
      {{"-h", "-V"}, Answer::help},
      {{"--help", "WS"}, Answer::help},
      {{"--help", "--bad"}, Answer::help},  // nothing after the answer is read
      {{"--passes", "3", "-V"}, Answer::version},
      {{"--", "-h"}, std::nullopt},
      {{"WS", "--help"}, std::nullopt},
      {{"-H"}, std::nullopt},
      {{"-help"}, std::nullopt},
      {{"--log", "-h", "WS"}, std::nullopt, "-h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunOptions options = parse(c.arguments);
    EXPECT_EQ(options.answer, c.answer);
    EXPECT_EQ(options.logPath, c.logPath);
  }
}

struct BadCase {
  std::vector<std::string> arguments;
  // The bare text of the exception. The program's name in front and the hint about --help behind,
  // which the end-to-end tests expect on standard error, are not part of it.
  std::string message;
};

TEST(RunOptions, RefusesBadWordsNamingThem) {
  // Words are read from left to right, so "--bad --help" is refused at its first word, while
  // "--help --bad" in the table above is answered before the bad word is reached.
  const std::vector<BadCase> cases = {
      {{"--lg", "f", "WS"}, "unknown option \"--lg\""},
      {{"--help=x", "WS"}, "unknown option \"--help=x\""},
      {{"--bad", "--help"}, "unknown option \"--bad\""},
      {{"--Log=f", "WS"}, "unknown option \"--Log=f\""},
      {{"---", "WS"}, "unknown option \"---\""},
      {{"--log"}, "option --log needs a value"},
      {{"--passes"}, "option --passes needs a value"},
      {{"--log=", "WS"}, "bad value \"\" for --log"},
      {{"--log", "", "WS"}, "bad value \"\" for --log"},
      {{"--log", "a", "--log", "b", "WS"}, "option --log given twice"},
      {{"--passes", "0", "WS"}, "bad value \"0\" for --passes"},
      {{"--passes", "-1", "WS"}, "bad value \"-1\" for --passes"},
      {{"--passes", "+1", "WS"}, "bad value \"+1\" for --passes"},
      {{"--passes", "1e3", "WS"}, "bad value \"1e3\" for --passes"},
      {{"--passes", " 5", "WS"}, "bad value \" 5\" for --passes"},
      {{"--passes", "18446744073709551616", "WS"},
       "bad value \"18446744073709551616\" for --passes"},
      {{"--duration", "0", "WS"}, "bad value \"0\" for --duration"},
      {{"--duration", "0m", "WS"}, "bad value \"0m\" for --duration"},
      {{"--duration", "s", "WS"}, "bad value \"s\" for --duration"},
      {{"--duration", "15M", "WS"}, "bad value \"15M\" for --duration"},
      {{"--duration", "1d", "WS"}, "bad value \"1d\" for --duration"},
      {{"--duration", "1.5h", "WS"}, "bad value \"1.5h\" for --duration"},
      {{"--duration", "10hm", "WS"}, "bad value \"10hm\" for --duration"},
      {{"--duration", "9999999999999h", "WS"}, "bad value \"9999999999999h\" for --duration"},
      // One more than a count of nanoseconds holds: refused, not run for one pass.
      {{"--duration", "9223372037", "WS"}, "bad value \"9223372037\" for --duration"},
      {{"--duration", "153722868m", "WS"}, "bad value \"153722868m\" for --duration"},
      {{"--duration", "2562048h", "WS"}, "bad value \"2562048h\" for --duration"},
      {{"--start-at", "24:00:00", "WS"}, "bad value \"24:00:00\" for --start-at"},
      {{"--start-at", "12:60:00", "WS"}, "bad value \"12:60:00\" for --start-at"},
      {{"--start-at", "12:00:60", "WS"}, "bad value \"12:00:60\" for --start-at"},
      {{"--start-at", "7:05:00", "WS"}, "bad value \"7:05:00\" for --start-at"},
      {{"--start-at", "07:05", "WS"}, "bad value \"07:05\" for --start-at"},
      {{"--start-at", "07-05-00", "WS"}, "bad value \"07-05-00\" for --start-at"},
      {{"--start-at", "@", "WS"}, "bad value \"@\" for --start-at"},
      {{"--start-at", "@-5", "WS"}, "bad value \"@-5\" for --start-at"},
      {{"--start-at", "1798732800", "WS"}, "bad value \"1798732800\" for --start-at"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.message);
    // The try block sits inside the loop so that one refusal does not stop the rows after it.
    try {
      parse(c.arguments);
      // Reached only if the parser returned normally, which is a failure for every row here.
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), c.message);
    }
  }
}

struct LateCase {
  std::optional<StartAt> startAt;
  // Seconds since the epoch, on the same scale as "@" start times.
  std::int64_t now;
  std::string refusal;  // empty: the start is taken
};

// A moment gone by more than 2 s is refused, saying how late; within the grace, or ahead,
// or a clock time (always the next one), the start is taken.
TEST(RunOptions, AStartAtAMomentPastTheGraceIsRefused) {
  // With a start at 5000, a now of 5002 is exactly 2 s late and still taken, and 5003 is the first
  // refused. The delay is reported in plain seconds, so 8600 gives 3600 s. The midnight row has a
  // huge now to show that a clock time is not measured against it as a moment.
  const std::vector<LateCase> cases = {
      {std::nullopt, 5000, ""},
      {epoch(5000), 4000, ""},
      {epoch(5000), 5000, ""},
      {epoch(5000), 5002, ""},
      {epoch(5000), 5003, "the start time @5000 passed 3 s ago"},
      {epoch(5000), 8600, "the start time @5000 passed 3600 s ago"},
      {clock(0, 0, 0), 1'800'000'000, ""},
  };
  for (const LateCase& c : cases) {
    SCOPED_TRACE(c.now);
    try {
      refusePastStart({.startAt = c.startAt}, c.now);
      // No exception means the start was taken, so a row that expects a refusal fails here.
      EXPECT_EQ(c.refusal, "");
    } catch (const Failure& failure) {
      // Covers the opposite mistake too: a refusal in a row that expects none compares its message
      // with the empty text and fails.
      EXPECT_EQ(std::string(failure.what()), c.refusal);
    }
  }
}

}  // namespace
}  // namespace tav49
