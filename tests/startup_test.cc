// Start-up against the recording host, on a real console model: the name checks, the
// end screens of a refused name and the trap screen that ends every failure once armed.
#include "app/startup.h"

#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "program_on_fake_host.h"

namespace tav49 {
namespace {

Frame syntaxScreen() {
  return screenOf(kGrey, {{2, 8, " Syntax is : Tav49 filename Eg : Tav49 Test"}});
}

Frame nameTooLongScreen() {
  return screenOf(kGrey, {{1, 22, "Sorry I have a problem !!"},
                          {3, 5, " Your output file must be a maximum of 6 characters long"},
                          {4, 21, " DO NOT INCLUDE EXTENTIONS"}});
}

std::string trapLastLine(const std::string& name) {
  return "The error could also be that " + name + " already exists, if so please remove it";
}

Frame trapScreen(std::uint8_t attr, const std::string& name) {
  return screenOf(
      attr,
      {{1, 24, "I have a problem !!"},
       {3, 1, "Please make sure that your output file name is a VALID dos non reserved word."},
       {4, 1, "Tav49 is trying to create a subdirectory called " + name},
       {5, 1, trapLastLine(name)}});
}

TEST(StartUp, EmptyNameShowsTheSyntaxScreen) {
  Program p;
  const Outcome outcome = p.start("", {});
  EXPECT_EQ(outcome.status, kStatusUsage);
  EXPECT_FALSE(outcome.cause.has_value());
  EXPECT_EQ(p.host.calls, std::vector<std::string>{"clock"});
  expectFrame(p.console.frame(), syntaxScreen());
  EXPECT_EQ(p.console.row(), 23);
  EXPECT_EQ(p.console.column(), 1);
}

TEST(StartUp, NameOfMoreThanSixCharactersIsRefused) {
  for (const char* name : {"ABCDEFG", "ABCDE  ", "A B C D", "ABCDEFGHIJKLMNOP"}) {
    SCOPED_TRACE(name);
    Program p;
    const Outcome outcome = p.start(name, {});
    EXPECT_EQ(outcome.status, kStatusUsage);
    EXPECT_FALSE(outcome.cause.has_value());
    EXPECT_EQ(p.host.calls, std::vector<std::string>{"clock"}) << "no directory is made";
    expectFrame(p.console.frame(), nameTooLongScreen());
    EXPECT_EQ(p.console.row(), 5);
    EXPECT_EQ(p.console.column(), 1);
  }
}

TEST(StartUp, NamesOfOneToSixCharactersAreAccepted) {
  for (const char* name : {"ABCDEF", "ABCDE ", "A", "A B", "\x82\xB0"}) {
    SCOPED_TRACE(name);
    Program p;
    const auto& panel = p.snapshotAt("clock", 2);  // the first pass's header reading
    EXPECT_EQ(p.start(name, {"q"}).status, kStatusQuit);
    ASSERT_GE(p.host.calls.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(p.host.calls.begin(), p.host.calls.begin() + 5),
              (std::vector<std::string>{"clock", "show", std::string("mkdir ") + name,
                                        std::string("chdir ") + name, "clock"}));
    EXPECT_EQ(p.host.count(std::string("open 15 ") + name + "15"), 1);
    ASSERT_TRUE(panel.frame);
    const std::string shown = std::string("Output Directory for this workstation is : ") + name;
    EXPECT_EQ(textAt(*panel.frame, 16, 10, static_cast<int>(shown.size())), shown);
  }
}

struct TrapCase {
  const char* what;
  std::string name;
  std::string failingPrefix;
  int nth;
  std::deque<std::string> keys;
  std::string lastCall;
  std::uint8_t attr;  // grey at start-up, the panel's yellow in the cycle
};

TEST(StartUp, TrapScreenEndsEveryFailureOnceArmed) {
  const std::vector<TrapCase> cases = {
      {"showing the screen before the directory", "WS", "show", 1, {"q"}, "show", kGrey},
      {"showing the panel before the first create", "WS", "show", 2, {"q"}, "show", kYellow},
      {"make directory", "WS", "mkdir", 1, {"q"}, "mkdir WS", kGrey},
      {"make directory, six characters", "ABC DE", "mkdir", 1, {"q"}, "mkdir ABC DE", kGrey},
      {"change directory", "WS", "chdir", 1, {"q"}, "chdir WS", kGrey},
      {"the 7th open", "WS", "open", 7, {"q"}, "open 7 WS7", kYellow},
      {"the 100th write", "WS", "write", 100, {"q"}, "write 10 \r\n", kYellow},
      {"the last close", "WS", "close", 15, {"q"}, "close 15", kYellow},
      {"an open in the second pass", "WS", "open", 16, {"x", "q"}, "open 1 WS1", kYellow},
      {"the clock of the second pass", "WS", "clock", 5, {"x", "q"}, "clock", kYellow},
      {"the shell", "WS", "shell", 1, {"s", "q"}, "shell", kYellow},
      {"the quit's deletion", "WS", "delete", 1, {"q"}, "delete", kYellow},
      {"the quit's change to ..", "WS", "chdir ..", 1, {"q"}, "chdir ..", kYellow},
  };
  for (const TrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    Program p;
    p.host.failOn(c.failingPrefix, c.nth);
    const Outcome outcome = p.start(c.name, c.keys);
    EXPECT_EQ(outcome.status, kStatusTrap);
    ASSERT_TRUE(outcome.cause.has_value()) << "the cause is told after the trap screen";
    EXPECT_EQ(outcome.cause->number(), EIO);
    ASSERT_FALSE(p.host.calls.empty());
    EXPECT_EQ(p.host.calls.back(), c.lastCall) << "nothing runs after the failure";
    expectFrame(p.console.frame(), trapScreen(c.attr, c.name));
    EXPECT_EQ(p.console.row(), 5);
    EXPECT_EQ(p.console.column(), 1 + static_cast<int>(trapLastLine(c.name).size()));
  }
}

TEST(StartUp, FailureBeforeTheTrapIsArmedIsLeftToTheProgramEnd) {
  Program p;
  p.host.failOn("clock", 1, 42);
  const Outcome outcome = p.start("WS", {"q"});
  EXPECT_EQ(outcome.status, kStatusTrap);
  ASSERT_TRUE(outcome.cause.has_value());
  EXPECT_EQ(outcome.cause->number(), 42);
  EXPECT_EQ(p.host.calls, std::vector<std::string>{"clock"});
  expectFrame(p.console.frame(), screenOf(kGrey, {}));
}

// The options: the program's calls and the record's, in one order.

struct OptionsProgram : Program {
  OptionsProgram() {
    recordHost.traceClocks = true;
    recordHost.onEvent = [this](const std::string& event) { host.calls.push_back(event); };
  }
  // The calls from the first to the last of those that begin with one of the prefixes.
  std::vector<std::string> only(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> kept;
    for (const std::string& call : host.calls) {
      for (const std::string& prefix : prefixes) {
        if (call.starts_with(prefix)) {
          kept.push_back(call);
          break;
        }
      }
    }
    return kept;
  }
};

TEST(Options, TheWaitComesBeforeTheDirectoryAndTheRecordAroundTheFileWork) {
  OptionsProgram p;
  p.options = {.logPath = "run.log", .startAt = StartAt{.epoch = true, .epochSeconds = 7}};
  EXPECT_EQ(p.start("WS", {"q"}).status, kStatusQuit);
  EXPECT_EQ(
      p.only({"wait", "show", "mkdir", "chdir", "clock", "line", "arm", "monotonic", "utc",
              "open 1 ", "open 15", "close 15", "poll", "delete", "end"}),
      (std::vector<std::string>{"utc",           "arm \"WS\"",  // the record ready before the wait
                                "clock",                        // start-up's reading
                                "wait 7",
                                "show",  // the blank screen, before the directory
                                "mkdir WS",      "chdir WS",     "utc",  "line start", "clock",
                                "show",       // the pass's one terminal write, untimed
                                "monotonic",  // just before the first open
                                "open 1 WS1",    "open 15 WS15",
                                "monotonic",  // after the last open
                                "monotonic",  // after the last write
                                "close 15",
                                "monotonic",  // just after the last close
                                "utc",        // the second the pass ended in
                                "show",          "poll",         "show", "delete",     "chdir ..",
                                "line interval", "utc",          "end",  "line end"}));
  const auto lastWrite = std::find_if(p.host.calls.rbegin(), p.host.calls.rend(),
                                      [](auto& c) { return c.starts_with("write "); });
  ASSERT_NE(lastWrite, p.host.calls.rend());
  EXPECT_EQ(*std::prev(lastWrite), "monotonic") << "the writes end just before their step";
}

TEST(Options, WithoutOptionsTheRecordHostIsNeverCalled) {
  OptionsProgram p;
  EXPECT_EQ(p.start("WS", {"x", "q"}).status, kStatusQuit);
  EXPECT_TRUE(p.recordHost.events.empty());
}

// --passes ends the run as the quit does, after the pass that reaches the count.
TEST(Options, PassesEndTheRunAsTheQuitDoes) {
  OptionsProgram p;
  p.options = {.passes = 3};
  EXPECT_EQ(p.start("WS", {}).status, kStatusQuit);
  EXPECT_EQ(p.host.count("open 15 "), 3);
  EXPECT_EQ(p.host.count("poll"), 3);
  EXPECT_EQ(p.lastCalls(3), (std::vector<std::string>{"delete", "chdir ..", "rmdir WS"}))
      << "a timed run removes its test directory when nothing is left in it";
  expectFrame(p.console.frame(), screenOf(kYellow, {{2, 17, "Thank you for using Tav49"}}));
}

TEST(Options, TheQuitCommandLeavesTheTestDirectory) {
  OptionsProgram p;
  p.options = {.passes = 3};
  EXPECT_EQ(p.start("WS", {"q"}).status, kStatusQuit);
  EXPECT_EQ(p.lastCalls(2), (std::vector<std::string>{"delete", "chdir .."}));
  EXPECT_EQ(p.host.count("rmdir"), 0);
}

// A run whose record is open and that fails at the directory step is in the record, with
// no pass and its cause.
TEST(Options, AFailureAtTheDirectoryStepIsInTheRecord) {
  OptionsProgram p;
  p.options = {.logPath = "run.log"};
  p.host.failOn("mkdir", 1, EEXIST);
  EXPECT_EQ(p.start("WS", {}).status, kStatusTrap);
  ASSERT_EQ(p.recordHost.lines.size(), 2u);
  EXPECT_THAT(p.recordHost.lines[0], ::testing::StartsWith("{\"type\":\"start\","));
  EXPECT_THAT(p.recordHost.lines[1],
              ::testing::HasSubstr("\"ending\":\"trap\",\"status\":1,\"passes_completed\":0,"
                                   "\"cause\":\"error 17: fake failure of mkdir WS"));
}

TEST(Options, ATrapEndsTheRecordBeforeTheTrapScreen) {
  OptionsProgram p;
  p.options = {.logPath = "run.log"};
  p.host.failOn("write", 200);  // in the second pass
  const Outcome outcome = p.start("WS", {"x", "q"});
  EXPECT_EQ(outcome.status, kStatusTrap);
  ASSERT_TRUE(outcome.cause.has_value());
  EXPECT_EQ(outcome.cause->number(), EIO);
  EXPECT_FALSE(outcome.recordFailure.has_value());
  ASSERT_EQ(p.recordHost.lines.size(), 3u);
  EXPECT_THAT(p.recordHost.lines[1], ::testing::HasSubstr("\"passes\":1,"));
  EXPECT_THAT(p.recordHost.lines[2],
              ::testing::HasSubstr("\"ending\":\"trap\",\"status\":1,\"passes_completed\":1,"
                                   "\"cause\":\"error 5: fake failure of write 5 "));
  expectFrame(p.console.frame(), trapScreen(kYellow, "WS"));
}

// A record that cannot take a line ends the run through the trap screen, with the record's
// failure as the cause; nothing more is tried on the record.
TEST(Options, ARecordThatFailsEndsTheRunThroughTheTrap) {
  OptionsProgram p;
  p.options = {.logPath = "run.log"};
  p.recordHost.appendsBeforeFailure = 0;  // not even the start line
  const Outcome outcome = p.start("WS", {"q"});
  EXPECT_EQ(outcome.status, kStatusTrap);
  ASSERT_TRUE(outcome.cause.has_value());
  EXPECT_EQ(outcome.cause->line(), "Tav49: error 28: No space left on device (write r)\n");
  EXPECT_FALSE(outcome.recordFailure.has_value());
  EXPECT_EQ(p.host.count("open 1 "), 0);
  EXPECT_EQ(std::count(p.recordHost.events.begin(), p.recordHost.events.end(), "end"), 0);
  expectFrame(p.console.frame(), trapScreen(kYellow, "WS"));
}

// A trap whose end line the record cannot take: the trap screen all the same, the trap's
// cause first and the record's failure after it.
TEST(Options, ARecordThatFailsAtTheTrapIsToldAfterTheCause) {
  OptionsProgram p;
  p.options = {.logPath = "run.log"};
  p.host.failOn("write", 200);            // in the second pass
  p.recordHost.appendsBeforeFailure = 1;  // the start line only
  const Outcome outcome = p.start("WS", {"x", "q"});
  EXPECT_EQ(outcome.status, kStatusTrap);
  ASSERT_TRUE(outcome.cause.has_value());
  EXPECT_EQ(outcome.cause->number(), EIO);
  ASSERT_TRUE(outcome.recordFailure.has_value());
  EXPECT_EQ(outcome.recordFailure->number(), ENOSPC);
  expectFrame(p.console.frame(), trapScreen(kYellow, "WS"));
}

}  // namespace
}  // namespace tav49
