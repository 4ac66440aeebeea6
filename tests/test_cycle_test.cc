// Start-up and the test cycle against the recording host, on a real console model.
#include "app/test_cycle.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "app/startup.h"
#include "fake_host.h"
#include "frame_matchers.h"
#include "screen/text_console.h"

namespace tav49 {
namespace {

using tav49_test::FakeHost;

constexpr std::uint8_t kGrey = 0x07;
constexpr std::uint8_t kYellow = 0x0E;
// Compared with each recorded write, so it must equal the cycle's own string digit for digit; the
// runs are not regular and cannot be generated by counting.
const std::string kDigits = "1234567890098765432112345676789098765433456789123456";

// Fills all cells with blanks in the attribute before placing the texts, so a comparison with
// expectFrame also covers the colour of the empty cells.
Frame screenOf(std::uint8_t attr, const std::vector<Span>& texts) {
  return withSpans(filledFrame(' ', attr), texts, attr);
}

// Columns count from 1 and one byte is one column here, so no UTF-8 handling is needed. A length
// past the row's end gives a shorter string.
std::string textAt(const Frame& frame, int row, int column, int length) {
  return rowText(frame, row).substr(column - 1, length);
}

Frame syntaxScreen() {
  return screenOf(kGrey, {{2, 8, " Syntax is : Tav49 filename Eg : Tav49 Test"}});
}

// Spelling, capitals and leading blanks are what the program shows; changing any of them here
// makes the comparison fail.
Frame nameTooLongScreen() {
  return screenOf(kGrey, {{1, 22, "Sorry I have a problem !!"},
                          {3, 5, " Your output file must be a maximum of 6 characters long"},
                          {4, 21, " DO NOT INCLUDE EXTENTIONS"}});
}

// Kept apart from trapScreen because the trap test also needs its length: the cursor stays right
// behind this line. For "WS" it has 70 characters, which puts the cursor in column 71.
std::string trapLastLine(const std::string& name) {
  return "The error could also be that " + name + " already exists, if so please remove it";
}

// The attribute is a parameter because a failure during start-up shows this text in grey and one
// in the cycle shows it in yellow.
Frame trapScreen(std::uint8_t attr, const std::string& name) {
  return screenOf(
      attr,
      {{1, 24, "I have a problem !!"},
       {3, 1, "Please make sure that your output file name is a VALID dos non reserved word."},
       {4, 1, "Tav49 is trying to create a subdirectory called " + name},
       {5, 1, trapLastLine(name)}});
}

// The host calls of one pass up to and including the key poll.
std::vector<std::string> passUpToPoll(const std::string& name) {
  // Stops at the poll because the passes part ways there: a quit goes on to the deletion, any
  // other key to two more clock reads. One pass makes 2 + 15 + 180 + 15 + 1 = 213 calls.
  std::vector<std::string> calls = {"date", "clock"};
  for (int k = 1; k <= 15; ++k)
    calls.push_back("open " + std::to_string(k) + " " + name + std::to_string(k));
  for (int line = 1; line <= 3; ++line) {
    for (int k = 1; k <= 15; ++k) {
      const std::string file = "write " + std::to_string(k) + " ";
      calls.push_back(file + "\"");
      calls.push_back(file + kDigits);
      calls.push_back(file + "\"");
      calls.push_back(file + "\r\n");
    }
  }
  for (int k = 1; k <= 15; ++k) calls.push_back("close " + std::to_string(k));
  calls.push_back("poll");
  return calls;
}

// A whole program run on the fake host, with copies of the console taken at chosen calls.
struct Program {
  // A request for one copy of the console. seen counts the matching calls so far, and frame stays
  // empty if the nth one never comes, which is why tests assert it before use.
  struct Snapshot {
    std::string call;
    int nth;
    int seen = 0;
    std::optional<Frame> frame;
  };

  FakeHost host;
  TextConsole console;
  // A deque, because snapshotAt hands out references to its elements: adding at the end leaves
  // them valid, where a vector could move them.
  std::deque<Snapshot> snapshots;

  // The hook holds this, so a Program must not be copied or moved while its host can still make
  // calls.
  Program() {
    host.onCall = [this](const std::string& call) {
      for (Snapshot& s : snapshots) {
        // The whole call must match, unlike in host.count and failOn, which are given prefixes.
        // seen passes nth once, so a frame is never overwritten by a later call.
        if (call == s.call && ++s.seen == s.nth) s.frame = console.frame();
      }
    };
  }
  // The console as it stood when the nth call recorded as `call` was made.
  const Snapshot& snapshotAt(std::string call, int nth) {
    snapshots.push_back({std::move(call), nth, 0, std::nullopt});
    return snapshots.back();
  }
  // Each poll takes one entry of keys, and an empty string stands for a pass in which no key was
  // pressed.
  Outcome start(const std::string& name, std::deque<std::string> keys) {
    host.keys = std::move(keys);
    return runProgram(host, console, name);
  }
  std::vector<std::string> lastCalls(std::size_t n) const {
    // Asking for more calls than were made gives all of them, so the iterator never goes before
    // the beginning.
    return {host.calls.end() - std::min(n, host.calls.size()), host.calls.end()};
  }
};

TEST(TestCycle, EveryPassPutsTheSameFileLoadOnTheHostInOrder) {
  Program p;
  const Outcome outcome = p.start("WS", {"", "q"});
  EXPECT_EQ(outcome.status, kStatusQuit);
  EXPECT_FALSE(outcome.cause.has_value());

  // The first clock read is the start time, taken before the directory is made. The second pass
  // quits at its poll, so the two clock reads after a pass appear once in the list.
  std::vector<std::string> expected = {"clock", "mkdir WS", "chdir WS"};
  for (const std::string& call : passUpToPoll("WS")) expected.push_back(call);
  expected.push_back("clock");  // the "Time now" line
  expected.push_back("clock");  // the pass timing
  for (const std::string& call : passUpToPoll("WS")) expected.push_back(call);
  expected.push_back("delete");
  expected.push_back("chdir ..");
  EXPECT_EQ(p.host.calls, expected);
  EXPECT_EQ(p.host.count("open "), 30);
  // 15 files with 3 lines of 4 writes are 180 a pass, 360 for two passes.
  EXPECT_EQ(p.host.count("write "), 360);
  EXPECT_EQ(p.host.count("close "), 30);
  EXPECT_EQ(p.host.count("poll"), 2);
}

TEST(TestCycle, NamesGoToTheHostAsTyped) {
  // The host uppercases the file names; the cycle passes them as typed.
  Program p;
  // The name mixes cases and has a blank inside, so folding, trimming or splitting it anywhere on
  // the way would show in the calls.
  EXPECT_EQ(p.start("wS b", {"q"}).status, kStatusQuit);
  const std::vector<std::string> expected = passUpToPoll("wS b");
  // Guards the slice below: the 3 are the clock, mkdir and chdir calls of start-up, and the pass
  // follows them.
  ASSERT_GE(p.host.calls.size(), 3 + expected.size());
  EXPECT_EQ(p.host.calls[1], "mkdir wS b");
  EXPECT_EQ(p.host.calls[2], "chdir wS b");
  EXPECT_EQ(std::vector<std::string>(p.host.calls.begin() + 3,
                                     p.host.calls.begin() + 3 + expected.size()),
            expected);
}

TEST(TestCycle, FirstPassFillsInItsLines) {
  Program p;
  // Handed out in the order of the clock calls: the start time, the pass's own clock field, the
  // "Time now" line and the pass timing.
  p.host.clocks = {"08:15:00", "08:15:01", "08:15:02", "08:15:03"};
  p.host.date = "03-01-1991";
  // The date is the first call of a pass, so the first one shows the panel before any pass has
  // written to it and the second one shows what the first pass left.
  const auto& panel = p.snapshotAt("date", 1);
  const auto& afterPass = p.snapshotAt("date", 2);
  EXPECT_EQ(p.start("WS", {"", "q"}).status, kStatusQuit);
  ASSERT_TRUE(panel.frame && afterPass.frame);

  const Frame& before = *panel.frame;
  EXPECT_EQ(textAt(before, 12, 25, 23), "Time started : 08:15:00");
  EXPECT_EQ(rowText(before, 13), std::string(80, ' '));
  EXPECT_EQ(rowText(before, 15), std::string(80, ' ')) << "the panel has no elapsed line";
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(before[row - 1][column - 1].attr, kGrey) << row << "," << column;
    }
  }

  const Frame& after = *afterPass.frame;
  EXPECT_EQ(textAt(after, 2, 3, 10), "03-01-1991");
  EXPECT_EQ(textAt(after, 2, 67, 8), "08:15:01");
  EXPECT_EQ(textAt(after, 12, 25, 23), "Time started : 08:15:00");
  // 20 + 30 + 30 columns make the full row of 80, so leftovers on either side of the text would be
  // noticed.
  EXPECT_EQ(rowText(after, 13),
            std::string(20, ' ') + "This test has been run 1 times" + std::string(30, ' '));
  // Checked from column 21 onwards; what stands in the first 20 columns is not looked at.
  EXPECT_EQ(rowText(after, 14).substr(20), "    Time now     : 08:15:02" + std::string(33, ' '));
  // The first pass is measured from the program's start: 08:15:03 less 08:15:00 gives 00:00:03.
  EXPECT_EQ(rowText(after, 15),
            std::string(10, ' ') + "Elapsed time for last test : 00:00:03" + std::string(33, ' '));
}

TEST(TestCycle, QuitCommand) {
  for (const char* key : {"q", "Q"}) {
    SCOPED_TRACE(key);
    Program p;
    const Outcome outcome = p.start("WS", {key});
    EXPECT_EQ(outcome.status, kStatusQuit);
    EXPECT_FALSE(outcome.cause.has_value());
    // The deletion follows the poll directly: a pass that quits reads no clock again. The change
    // to .. comes after the deletion, which therefore runs inside the output directory.
    EXPECT_EQ(p.lastCalls(4), (std::vector<std::string>{"close 15", "poll", "delete", "chdir .."}));
    EXPECT_EQ(p.host.shellRuns, 0);
    expectFrame(p.console.frame(), screenOf(kYellow, {{2, 17, "Thank you for using Tav49"}}));
    // The text stands on row 2 and the cursor at the start of row 3, so the last line was ended.
    EXPECT_EQ(p.console.row(), 3);
    EXPECT_EQ(p.console.column(), 1);
  }
}

TEST(TestCycle, ShellCommandRedrawsThePanelAndTheSamePassGoesOn) {
  for (const char* key : {"s", "S"}) {
    SCOPED_TRACE(key);
    Program p;
    p.host.clocks = {"08:15:00", "08:15:01", "08:15:02", "08:15:03"};
    const auto& panel = p.snapshotAt("date", 1);
    const auto& inShell = p.snapshotAt("shell", 1);
    // The first clock read belongs to start-up and the second to the pass, so the third is the
    // first one after the shell, when the panel is complete again and "Time now" still has no
    // value.
    const auto& redrawn = p.snapshotAt("clock", 3);  // the "Time now" read after the shell
    EXPECT_EQ(p.start("WS", {key, "q"}).status, kStatusQuit);
    ASSERT_TRUE(panel.frame && inShell.frame && redrawn.frame);

    EXPECT_EQ(p.host.shellRuns, 1);
    const std::vector<std::string> pass1 = passUpToPoll("WS");
    ASSERT_GT(p.host.calls.size(), 3 + pass1.size() + 4);
    // Two clock reads and then the next pass's date: the redraw reads no clock of its own, so the
    // start time on the panel must be the one remembered from 08:15:00.
    EXPECT_EQ(std::vector<std::string>(p.host.calls.begin() + 3 + pass1.size(),
                                       p.host.calls.begin() + 3 + pass1.size() + 4),
              (std::vector<std::string>{"shell", "clock", "clock", "date"}));

    expectFrame(*inShell.frame, screenOf(kYellow, {}));  // cleared before the shell

    const Frame& start = *panel.frame;
    const Frame& again = *redrawn.frame;
    for (int row = 1; row <= kRows; ++row) {
      // The counter and "Time now" rows differ from the start-up panel because a pass is under
      // way; they are checked on their own below.
      if (row == 13 || row == 14) continue;
      EXPECT_EQ(rowText(again, row), rowText(start, row)) << "panel row " << row;
      // Drawn and cleared in yellow now: what was grey at start-up (the header box and
      // the blanks of the first clear) is yellow, the magenta band stays magenta.
      for (int column = 1; column <= kColumns; ++column) {
        const std::uint8_t first = start[row - 1][column - 1].attr;
        const std::uint8_t want = first == kGrey ? kYellow : first;
        EXPECT_EQ(again[row - 1][column - 1].attr, want) << row << "," << column;
        if (row <= 4) {
          EXPECT_EQ(again[row - 1][column - 1].attr, kYellow) << row << "," << column;
        }
      }
    }
    // The date and clock fields are gone until the next pass; the counter is not raised.
    EXPECT_EQ(textAt(again, 2, 3, 10), std::string(10, ' '));
    EXPECT_EQ(textAt(again, 2, 67, 8), std::string(8, ' '));
    // Still 1 after the shell, as the same pass goes on.
    EXPECT_EQ(textAt(again, 13, 21, 30), "This test has been run 1 times");
    EXPECT_EQ(textAt(again, 14, 25, 15), "Time now     : ");
    EXPECT_EQ(textAt(again, 12, 25, 23), "Time started : 08:15:00");
  }
}

TEST(TestCycle, OtherKeysAreDropped) {
  // Several of these contain q, Q, s or S behind an escape byte: a command is a key that consists
  // of the letter alone, and looking at the last byte would wrongly quit or open the shell.
  const std::vector<std::string> keys = {
      "x",
      "a",
      "1",
      " ",
      "\x1b",
      "\x1b[A",
      "\x1bOS",
      "\x1bq",
      "\x1bQ",
      "\x1bs",
      std::string("\0\x3b", 2),
      "\xC3\xA9",
      "\r",
  };
  for (const std::string& key : keys) {
    // Prints control bytes in escaped form, so a failure names the key readably.
    SCOPED_TRACE(testing::PrintToString(key));
    Program p;
    const Outcome outcome = p.start("WS", {key, "q"});
    EXPECT_EQ(outcome.status, kStatusQuit);
    EXPECT_EQ(p.host.shellRuns, 0);
    EXPECT_EQ(p.host.count("poll"), 2) << "the quit comes one pass later";
    EXPECT_EQ(p.host.count("open "), 30);
    EXPECT_EQ(p.host.count("delete"), 1);
  }
}

TEST(TestCycle, KeysAreTakenOnePerPass) {
  // Each number is the position of the quit key, since a pass takes one key and leaves the rest:
  // x, y, z, Q gives 4 passes and so 15 * 4 = 60 opens.
  const std::vector<std::pair<std::deque<std::string>, int>> cases = {
      {{"q"}, 1},
      {{"x", "q"}, 2},
      {{"", "", "q"}, 3},
      {{"x", "y", "z", "Q"}, 4},
  };
  for (const auto& [keys, passes] : cases) {
    Program p;
    EXPECT_EQ(p.start("WS", keys).status, kStatusQuit);
    EXPECT_EQ(p.host.count("poll"), passes);
    EXPECT_EQ(p.host.count("open "), 15 * passes);
    EXPECT_EQ(p.host.count("close "), 15 * passes);
  }
}

TEST(TestCycle, RunCounterStopsGrowingAt16777216) {
  // Sets up the state by hand and drives TestCycle directly, because reaching this count through
  // runProgram would take over sixteen million passes.
  FakeHost host;
  TextConsole console;
  RunState run;
  run.workstationName = "WS";
  // File numbers start at 1, as in the recorded calls, so index 0 stays unused.
  for (int k = 1; k <= kTestFiles; ++k) run.testFileNames[k] = "WS" + std::to_string(k);
  run.timing.emplace("10:00:00");
  // One below 2^24. A float has 24 significant bits, so 16777215 + 1 is exact, while 16777216 + 1
  // falls between two floats and rounds back to 16777216; the second and third pass therefore
  // leave the counter alone.
  run.runCounter = 16777215;
  TestCycle cycle(host, console, run);
  for (int pass = 1; pass <= 3; ++pass) {
    // No keys are queued yet, so the poll finds nothing and pass() returns true to go on; with the
    // q below it returns false.
    EXPECT_TRUE(cycle.pass());
    EXPECT_EQ(run.runCounter, 16777216.0f);
    // 37 columns: the eight-digit count is 7 longer than in the 30-column line for 1, and it must
    // appear in full, without an exponent.
    EXPECT_EQ(textAt(console.frame(), 13, 21, 37), "This test has been run 16777216 times");
  }
  host.keys = {"q"};
  EXPECT_FALSE(cycle.pass());
}

// Start-up.

TEST(StartUp, EmptyNameShowsTheSyntaxScreen) {
  Program p;
  const Outcome outcome = p.start("", {});
  EXPECT_EQ(outcome.status, kStatusUsage);
  EXPECT_FALSE(outcome.cause.has_value());
  // The clock is read before the name is looked at, so it is recorded even when the name is
  // refused, and nothing after it is.
  EXPECT_EQ(p.host.calls, std::vector<std::string>{"clock"});
  expectFrame(p.console.frame(), syntaxScreen());
  EXPECT_EQ(p.console.row(), 23);
  EXPECT_EQ(p.console.column(), 1);
}

TEST(StartUp, NameOfMoreThanSixCharactersIsRefused) {
  // Blanks count towards the length, inside and at the end: "ABCDE  " and "A B C D" both have 7
  // characters and are refused.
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
  // Covers both limits, a trailing and an inner blank, and two bytes above 0x7F, which count as
  // two characters and must reach the host unchanged.
  for (const char* name : {"ABCDEF", "ABCDE ", "A", "A B", "\x82\xB0"}) {
    SCOPED_TRACE(name);
    Program p;
    const auto& panel = p.snapshotAt("date", 1);
    EXPECT_EQ(p.start(name, {"q"}).status, kStatusQuit);
    ASSERT_GE(p.host.calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(p.host.calls.begin(), p.host.calls.begin() + 4),
              (std::vector<std::string>{"clock", std::string("mkdir ") + name,
                                        std::string("chdir ") + name, "date"}));
    // The file number is added to the name without any limit on the result: ABCDEF gives ABCDEF15,
    // eight characters.
    EXPECT_EQ(p.host.count(std::string("open 15 ") + name + "15"), 1);
    ASSERT_TRUE(panel.frame);
    const std::string shown = std::string("Output Directory for this workstation is : ") + name;
    EXPECT_EQ(textAt(*panel.frame, 16, 10, static_cast<int>(shown.size())), shown);
  }
}

struct TrapCase {
  const char* what;
  std::string name;
  // The host fails the nth call that begins with this. "chdir" with 1 hits the change into the
  // directory; the change back needs "chdir .." to be counted separately.
  std::string failingPrefix;
  int nth;
  std::deque<std::string> keys;
  // The failing call itself, written out in full: it must be the last one recorded, which proves
  // that no clean-up follows the failure.
  std::string lastCall;
  std::uint8_t attr;  // grey at start-up, the panel's yellow in the cycle
};

TEST(StartUp, TrapScreenEndsEveryFailureOnceArmed) {
  // The numbers run on across passes: the first pass makes 15 opens, so the 16th is file 1 of the
  // second, and the x in keys is there to get past the first poll.
  const std::vector<TrapCase> cases = {
      {"make directory", "WS", "mkdir", 1, {"q"}, "mkdir WS", kGrey},
      {"make directory, six characters", "ABC DE", "mkdir", 1, {"q"}, "mkdir ABC DE", kGrey},
      {"change directory", "WS", "chdir", 1, {"q"}, "chdir WS", kGrey},
      {"the 7th open", "WS", "open", 7, {"q"}, "open 7 WS7", kYellow},
      {"the 100th write", "WS", "write", 100, {"q"}, "write 10 \r\n", kYellow},
      {"the last close", "WS", "close", 15, {"q"}, "close 15", kYellow},
      {"an open in the second pass", "WS", "open", 16, {"x", "q"}, "open 1 WS1", kYellow},
      {"the date of the second pass", "WS", "date", 2, {"x", "q"}, "date", kYellow},
      {"the shell", "WS", "shell", 1, {"s", "q"}, "shell", kYellow},
      {"the quit's deletion", "WS", "delete", 1, {"q"}, "delete", kYellow},
      {"the quit's change to ..", "WS", "chdir ..", 1, {"q"}, "chdir ..", kYellow},
  };
  for (const TrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    Program p;
    // No error number is given, and the outcome is expected to carry EIO; the test after this one
    // passes its own.
    p.host.failOn(c.failingPrefix, c.nth);
    const Outcome outcome = p.start(c.name, c.keys);
    EXPECT_EQ(outcome.status, kStatusTrap);
    ASSERT_TRUE(outcome.cause.has_value()) << "the cause is told after the trap screen";
    EXPECT_EQ(outcome.cause->number(), EIO);
    ASSERT_FALSE(p.host.calls.empty());
    EXPECT_EQ(p.host.calls.back(), c.lastCall) << "nothing runs after the failure";
    expectFrame(p.console.frame(), trapScreen(c.attr, c.name));
    EXPECT_EQ(p.console.row(), 5);
    // No line end follows the last line, so the cursor stays on row 5 just behind it: column 71
    // for "WS", 75 for "ABC DE".
    EXPECT_EQ(p.console.column(), 1 + static_cast<int>(trapLastLine(c.name).size()));
  }
}

TEST(StartUp, FailureBeforeTheTrapIsArmedIsLeftToTheProgramEnd) {
  Program p;
  // The very first call fails. 42 differs from the EIO of the other cases, which shows that the
  // host's number is carried through unchanged.
  p.host.failOn("clock", 1, 42);
  const Outcome outcome = p.start("WS", {"q"});
  EXPECT_EQ(outcome.status, kStatusTrap);
  ASSERT_TRUE(outcome.cause.has_value());
  EXPECT_EQ(outcome.cause->number(), 42);
  EXPECT_EQ(p.host.calls, std::vector<std::string>{"clock"});
  // The status and the cause are as in a trap, but the screen stays blank and grey: the trap text
  // is not drawn for a failure this early.
  expectFrame(p.console.frame(), screenOf(kGrey, {}));
}

}  // namespace
}  // namespace tav49
