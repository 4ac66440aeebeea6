// The pass cycle against the recording host, on a real console model.
#include "app/pass_cycle.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "base/load_line.h"
#include "fake_host.h"
#include "program_on_fake_host.h"
#include "screen/number_text.h"
#include "screen/panel_layout.h"
#include "screen/text_console.h"

namespace tav49 {
namespace {

// The host calls of one pass up to and including the key poll: the console is shown before
// the first create and before the poll, and at no other call.
std::vector<std::string> passUpToPoll(const std::string& name) {
  std::vector<std::string> calls = {"date", "clock", "show"};
  for (int k = 1; k <= kTestFileCount; ++k)
    calls.push_back("open " + std::to_string(k) + " " + name + std::to_string(k));
  for (int line = 1; line <= kLinesPerFile; ++line) {
    for (int k = 1; k <= kTestFileCount; ++k) {
      const std::string file = "write " + std::to_string(k) + " ";
      calls.push_back(file + "\"");
      calls.push_back(file + std::string(kTestDigits));
      calls.push_back(file + "\"");
      calls.push_back(file + "\r\n");
    }
  }
  for (int k = 1; k <= kTestFileCount; ++k) calls.push_back("close " + std::to_string(k));
  calls.push_back("show");
  calls.push_back("poll");
  return calls;
}

// Every test takes the line and the counts from the program's one definition; this pins
// them: the bytes, 15 files, 3 lines each, 180 writes a pass.
TEST(PassCycle, TheTestLineIsItsFiftySixBytes) {
  EXPECT_EQ(kTestLine, "\"1234567890098765432112345676789098765433456789123456\"\r\n");
  EXPECT_EQ(kTestFileCount, 15);
  EXPECT_EQ(kLinesPerFile, 3);
  EXPECT_EQ(kPassWriteCount, 180);
  EXPECT_EQ(kTestLineWrites.size() * kLinesPerFile * kTestFileCount, 180u);
  std::string joined;
  for (std::string_view piece : kTestLineWrites) joined += piece;
  EXPECT_EQ(joined, kTestLine);
}

TEST(PassCycle, EveryPassPutsTheSameFileLoadOnTheHostInOrder) {
  Program p;
  const Outcome outcome = p.start("WS", {"", "q"});
  EXPECT_EQ(outcome.status, kStatusQuit);
  EXPECT_FALSE(outcome.cause.has_value());

  std::vector<std::string> expected = {"clock", "show", "mkdir WS", "chdir WS"};
  for (const std::string& call : passUpToPoll("WS")) expected.push_back(call);
  expected.push_back("clock");  // the "Time now" line
  expected.push_back("clock");  // the pass timing
  for (const std::string& call : passUpToPoll("WS")) expected.push_back(call);
  expected.push_back("show");  // the farewell screen, before the deletion
  expected.push_back("delete");
  expected.push_back("chdir ..");
  EXPECT_EQ(p.host.calls, expected);
  EXPECT_EQ(p.host.count("open "), 30);
  EXPECT_EQ(p.host.count("write "), 360);
  EXPECT_EQ(p.host.count("close "), 30);
  EXPECT_EQ(p.host.count("poll"), 2);
}

TEST(PassCycle, NamesGoToTheHostAsTyped) {
  // The host uppercases the file names; the cycle passes them as typed.
  Program p;
  EXPECT_EQ(p.start("wS b", {"q"}).status, kStatusQuit);
  const std::vector<std::string> expected = passUpToPoll("wS b");
  ASSERT_GE(p.host.calls.size(), 4 + expected.size());
  EXPECT_EQ(p.host.calls[2], "mkdir wS b");
  EXPECT_EQ(p.host.calls[3], "chdir wS b");
  EXPECT_EQ(std::vector<std::string>(p.host.calls.begin() + 4,
                                     p.host.calls.begin() + 4 + expected.size()),
            expected);
}

TEST(PassCycle, FirstPassFillsInItsLines) {
  Program p;
  p.host.clocks = {"08:15:00", "08:15:01", "08:15:02", "08:15:03"};
  p.host.date = "03-01-1991";
  const auto& drawn = p.snapshotAt("date", 1);
  const auto& afterPass = p.snapshotAt("date", 2);
  EXPECT_EQ(p.start("WS", {"", "q"}).status, kStatusQuit);
  ASSERT_TRUE(drawn.frame && afterPass.frame);

  const Frame& before = *drawn.frame;
  EXPECT_EQ(textAt(before, panel::kStartedRow, panel::kStartedColumn, 23),
            "Time started : 08:15:00");
  EXPECT_EQ(rowText(before, panel::kRunCounterRow), std::string(80, ' '));
  EXPECT_EQ(rowText(before, panel::kElapsedRow), std::string(80, ' '))
      << "the panel has no elapsed line";
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(before[row - 1][column - 1].attr, kGrey) << row << "," << column;
    }
  }

  const Frame& after = *afterPass.frame;
  EXPECT_EQ(textAt(after, panel::kHeaderRow, panel::kDateColumn, 10), "03-01-1991");
  EXPECT_EQ(textAt(after, panel::kHeaderRow, panel::kClockColumn, 8), "08:15:01");
  EXPECT_EQ(textAt(after, panel::kStartedRow, panel::kStartedColumn, 23),
            "Time started : 08:15:00");
  EXPECT_EQ(rowText(after, panel::kRunCounterRow),
            std::string(20, ' ') + "This test has been run 1 times" + std::string(30, ' '));
  EXPECT_EQ(rowText(after, panel::kTimeNowRow).substr(20),
            "    Time now     : 08:15:02" + std::string(33, ' '));
  EXPECT_EQ(rowText(after, panel::kElapsedRow),
            std::string(10, ' ') + "Elapsed time for last test : 00:00:03" + std::string(33, ' '));
}

TEST(PassCycle, QuitCommand) {
  for (const char* key : {"q", "Q"}) {
    SCOPED_TRACE(key);
    Program p;
    const Outcome outcome = p.start("WS", {key});
    EXPECT_EQ(outcome.status, kStatusQuit);
    EXPECT_FALSE(outcome.cause.has_value());
    EXPECT_EQ(p.lastCalls(6),
              (std::vector<std::string>{"close 15", "show", "poll", "show", "delete", "chdir .."}));
    EXPECT_EQ(p.host.shellRuns, 0);
    expectFrame(p.console.frame(), screenOf(kYellow, {{2, 17, "Thank you for using Tav49"}}));
    EXPECT_EQ(p.console.row(), 3);
    EXPECT_EQ(p.console.column(), 1);
  }
}

TEST(PassCycle, ShellCommandRedrawsThePanelAndTheSamePassGoesOn) {
  for (const char* key : {"s", "S"}) {
    SCOPED_TRACE(key);
    Program p;
    p.host.clocks = {"08:15:00", "08:15:01", "08:15:02", "08:15:03"};
    const auto& drawn = p.snapshotAt("date", 1);
    const auto& inShell = p.snapshotAt("shell", 1);
    const auto& redrawn = p.snapshotAt("clock", 3);  // the "Time now" read after the shell
    EXPECT_EQ(p.start("WS", {key, "q"}).status, kStatusQuit);
    ASSERT_TRUE(drawn.frame && inShell.frame && redrawn.frame);

    EXPECT_EQ(p.host.shellRuns, 1);
    const std::vector<std::string> pass1 = passUpToPoll("WS");
    ASSERT_GT(p.host.calls.size(), 4 + pass1.size() + 4);
    EXPECT_EQ(std::vector<std::string>(p.host.calls.begin() + 4 + pass1.size(),
                                       p.host.calls.begin() + 4 + pass1.size() + 4),
              (std::vector<std::string>{"shell", "clock", "clock", "date"}));

    expectFrame(*inShell.frame, screenOf(kYellow, {}));  // cleared before the shell

    const Frame& start = *drawn.frame;
    const Frame& again = *redrawn.frame;
    for (int row = 1; row <= kRows; ++row) {
      if (row == panel::kRunCounterRow || row == panel::kTimeNowRow) continue;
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
    EXPECT_EQ(textAt(again, panel::kHeaderRow, panel::kDateColumn, 10), std::string(10, ' '));
    EXPECT_EQ(textAt(again, panel::kHeaderRow, panel::kClockColumn, 8), std::string(8, ' '));
    EXPECT_EQ(textAt(again, panel::kRunCounterRow, panel::kRunCounterColumn, 30),
              "This test has been run 1 times");
    EXPECT_EQ(textAt(again, panel::kTimeNowRow, panel::kTimeNowColumn, 15), "Time now     : ");
    EXPECT_EQ(textAt(again, panel::kStartedRow, panel::kStartedColumn, 23),
              "Time started : 08:15:00");
  }
}

TEST(PassCycle, OtherKeysAreDropped) {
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

TEST(PassCycle, KeysAreTakenOnePerPass) {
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

// The counter keeps counting where a single-precision real would stop, and prints as
// plain digits.
TEST(PassCycle, RunCounterCountsPast16777216) {
  FakeHost host;
  TextConsole console;
  RunState run("WS", ClockReading{"10:00:00", 36000});
  run.runCounter = 16777215;
  PassCycle cycle(host, console, run);
  for (const std::string shown : {"16777216", "16777217", "16777218"}) {
    EXPECT_TRUE(cycle.pass());
    EXPECT_EQ(std::to_string(run.runCounter), shown);
    EXPECT_EQ(textAt(console.frame(), panel::kRunCounterRow, panel::kRunCounterColumn, 37),
              "This test has been run " + shown + " times");
  }
  run.runCounter = 9007199254740990;  // exact to the last digit as far as 2^53
  EXPECT_TRUE(cycle.pass());
  EXPECT_EQ(textAt(console.frame(), panel::kRunCounterRow, panel::kRunCounterColumn, 45),
            "This test has been run 9007199254740991 times");
  host.keys = {"q"};
  EXPECT_FALSE(cycle.pass());
}

// A pass prints only the fields that changed (the counter's last digits, a clock that moved
// on): after every pass the panel must read as if the pass had printed every line whole,
// across a counter that grows a digit, seconds that change and seconds that do not, a
// pass of more than an hour, and the redraw after a shell.
TEST(PassCycle, FieldsPrintedOnlyWhenChangedReadAsIfPrintedWhole) {
  const auto clockAt = [](std::int64_t second) {
    std::string text = "00:00:00";
    putTwoDigits(text, 0, static_cast<int>(second / 3600 % 24));
    putTwoDigits(text, 3, static_cast<int>(second / 60 % 60));
    putTwoDigits(text, 6, static_cast<int>(second % 60));
    return FakeHost::Clock(text, second);
  };
  constexpr int kPasses = 120;
  constexpr int kShellPass = 57;
  constexpr int kLongPass = 80;  // its timing read is two hours after the one before
  // A second every third pass; the timing read now and then a second ahead of the others.
  const auto fieldSecond = [](int pass) {
    return std::int64_t{36000} + pass / 3 + (pass > kLongPass ? 7200 : 0);
  };
  const auto timingSecond = [](int pass) {
    if (pass == 0) return std::int64_t{36000};  // start-up's read
    return std::int64_t{36000} + pass / 3 + (pass % 7 == 0 ? 1 : 0) +
           (pass >= kLongPass ? 7200 : 0);
  };
  FakeHost host;
  host.clocks = {clockAt(36000)};
  for (int pass = 1; pass <= kPasses; ++pass) {
    host.clocks.push_back(clockAt(fieldSecond(pass)));  // the header
    host.clocks.push_back(clockAt(fieldSecond(pass)));  // "Time now"
    host.clocks.push_back(clockAt(timingSecond(pass)));
  }
  for (int pass = 1; pass < kPasses; ++pass) host.keys.push_back(pass == kShellPass ? "s" : "");
  host.pollLimit = kPasses;
  TextConsole console;
  RunState run("WS", host.readClock());
  PassCycle cycle(host, console, run);
  console.clearScreen();
  cycle.drawPanel();

  std::string extra(8, ' ');  // what the long pass prints after the "Time now" clock
  for (int pass = 1; pass < kPasses; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_TRUE(cycle.pass());
    const Frame& frame = console.frame();
    const std::string field = clockAt(fieldSecond(pass)).text;
    const std::string elapsed = hoursMinutesSeconds(timingSecond(pass) - timingSecond(pass - 1));
    if (pass == kLongPass) {
      extra = hoursMinutesSeconds(timingSecond(pass - 1) - timingSecond(pass - 2));
    }
    // The shell's redraw leaves the header empty until the next pass.
    const bool afterShell = pass == kShellPass;
    EXPECT_EQ(textAt(frame, panel::kHeaderRow, panel::kDateColumn, 10),
              afterShell ? std::string(10, ' ') : host.date);
    EXPECT_EQ(textAt(frame, panel::kHeaderRow, panel::kClockColumn, 8),
              afterShell ? std::string(8, ' ') : field);
    const std::string count = std::to_string(pass);
    EXPECT_EQ(rowText(frame, panel::kRunCounterRow),
              std::string(20, ' ') + "This test has been run " + count + " times" +
                  std::string(31 - count.size(), ' '));
    EXPECT_EQ(textAt(frame, panel::kTimeNowRow, panel::kTimeNowColumn, 31),
              "Time now     : " + field + extra);
    EXPECT_EQ(
        rowText(frame, panel::kElapsedRow),
        std::string(10, ' ') + "Elapsed time for last test : " + elapsed + std::string(33, ' '));
    const std::string started =
        pass < kShellPass ? "10:00:00" : clockAt(timingSecond(kShellPass - 1)).text;
    EXPECT_EQ(textAt(frame, panel::kStartedRow, panel::kStartedColumn, 23),
              "Time started : " + started);
  }
}

}  // namespace
}  // namespace tav49
