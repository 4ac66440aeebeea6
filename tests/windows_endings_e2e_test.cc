// tav49.exe's endings and run record under wine: every ending's exit status, the cursor
// given back, the one cause line on standard error, the test files left as prefixes of a
// pass; and the record of --log, read back line by line and by tav49-report.exe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "expected_screens.h"
#include "scoped_mount.h"
#include "terminal_session.h"
#include "windows_e2e.h"

namespace tav49 {
namespace {

std::function<void(TerminalSession&)> afterPasses(std::function<void(TerminalSession&)> then) {
  return [then](TerminalSession& session) {
    ASSERT_TRUE(session.waitUntil([&] { return runCounterShown(session) >= 3; }, kSeconds))
        << session.screenText();
    then(session);
  };
}

struct Ending {
  const char* label;
  std::vector<std::string> args = {"WS"};
  std::string keys;  // typed into the terminal before the start
  // What the test does to the running program; nothing: it ends by itself.
  std::function<void(TerminalSession&)> act;
  int status;
  // The start of the one line on standard error; empty: nothing on standard error.
  std::string errorStart;
  bool directoryMade = true;
  bool onSmallDisk = false;  // the run directory is a tmpfs of 32 KiB
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.label;
}

std::vector<Ending> endings() {
  return {
      {.label = "Quit", .keys = "q", .status = 0},
      // A timed run that ends cleanly removes its emptied test directory.
      {.label = "PassesReached",
       .args = {"--passes", "3", "WS"},
       .status = 0,
       .directoryMade = false},
      {.label = "DurationReached",
       .args = {"--duration", "1", "WS"},
       .status = 0,
       .directoryMade = false},
      {.label = "SyntaxScreen", .args = {}, .status = 2, .directoryMade = false},
      {.label = "NameTooLong", .args = {"ABCDEFG"}, .status = 2, .directoryMade = false},
      {.label = "UnknownOption",
       .args = {"--bogus", "WS"},
       .status = 2,
       .errorStart = "Tav49: unknown option \"--bogus\"",
       .directoryMade = false},
      {.label = "LogCannotBeOpened",
       .args = {"--log", "missing/run.log", "WS"},
       .status = 1,
       .errorStart = "Tav49: error 3: ",  // ERROR_PATH_NOT_FOUND
       .directoryMade = false},
      {.label = "TrapDiskFull",
       .status = 1,
       .errorStart = "Tav49: error 112: ",  // ERROR_DISK_FULL
       .onSmallDisk = true},
      {.label = "CtrlC",
       .act = afterPasses([](TerminalSession& session) { session.type("\x03"); }),
       .status = 130},

  };
}

class WindowsEndings : public WindowsE2e, public ::testing::WithParamInterface<Ending> {};

TEST_P(WindowsEndings, StatusCursorCauseAndFiles) {
  const Ending& ending = GetParam();
  std::optional<ScopedMount> mount;
  if (ending.onSmallDisk) {
    mount.emplace(ScopedMount::tmpfs(dir_.path(), "32k"));
    if (!mount->reason().empty()) GTEST_SKIP() << "no small tmpfs: " << mount->reason();
  }
  TerminalSession session(options(ending.args, ending.keys));
  if (ending.act) ending.act(session);
  expectStatus(session, ending.status);
  const std::string& errors = session.errors();
  if (ending.errorStart.empty()) {
    EXPECT_EQ(errors, "");
  } else {
    EXPECT_EQ(errors.rfind(ending.errorStart, 0), 0u) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "not one line: " << errors;
  }
  EXPECT_EQ(exists(path("WS")), ending.directoryMade);
  // Whatever test files are there are the run's own and each holds a prefix of a pass.
  const std::vector<std::string> names = testFileNames("WS");
  for (const std::string& name : listDirectory(path("WS"))) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    const std::string bytes = readFile(path("WS/" + name));
    EXPECT_EQ(completeTestFile().compare(0, bytes.size(), bytes), 0) << name << ": " << bytes;
  }
}

INSTANTIATE_TEST_SUITE_P(WindowsE2e, WindowsEndings, ::testing::ValuesIn(endings()),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param.label);
                         });

// The value of a field in a record line, as written (a string with its quotes).
std::string field(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  std::size_t end = start;
  if (line[start] == '"') {
    end = line.find('"', start + 1) + 1;
  } else {
    while (end < line.size() && line[end] != ',' && line[end] != '}') ++end;
  }
  return line.substr(start, end - start);
}

long passesIn(const std::vector<std::string>& lines) {
  long passes = 0;
  for (const std::string& line : lines) {
    if (field(line, "type") == "\"interval\"") passes += std::stol(field(line, "passes"));
  }
  return passes;
}

// --log with --passes: a start line, interval lines that add up to the passes, an end
// line for the count; read back by tav49-report.exe as a table and as CSV.
TEST_F(WindowsE2e, ARecordOfAPassesRunIsReadBackByTheReport) {
  TerminalSession session(options({"--log", "run.log", "--passes", "4", "WS"}));
  expectStatus(session, 0);
  expectScreen(session, farewellScreen());
  const std::vector<std::string> lines = linesOf(readFile(path("run.log")));
  ASSERT_GE(lines.size(), 3u) << readFile(path("run.log"));
  EXPECT_EQ(field(lines.front(), "type"), "\"start\"");
  EXPECT_EQ(field(lines.front(), "workstation"), "\"WS\"");
  EXPECT_EQ(field(lines.front(), "version"), "\"" TAV49_VERSION "\"");
  // The test directory as Windows names it: a drive, backslashes (escaped in JSON).
  const std::string directory = field(lines.front(), "directory");
  EXPECT_EQ(directory.substr(directory.size() - 5), "\\\\WS\"") << directory;
  EXPECT_EQ(directory.substr(2, 2), ":\\") << directory;
  EXPECT_EQ(passesIn(lines), 4);
  EXPECT_EQ(field(lines.back(), "type"), "\"end\"");
  EXPECT_EQ(field(lines.back(), "ending"), "\"passes\"");
  EXPECT_EQ(field(lines.back(), "status"), "0");
  EXPECT_EQ(field(lines.back(), "passes_completed"), "4");
  EXPECT_EQ(field(lines.back(), "cause"), "null");

  TerminalSession table(report({"--wide", "run.log"}));
  expectStatus(table, 0);
  EXPECT_NE(table.screenText().find("fleet (1)"), std::string::npos) << table.screenText();
  EXPECT_EQ(table.text(3, 1, 13), "WS           ") << table.screenText();
  EXPECT_EQ(table.text(3, 56, 61), "     4") << table.screenText();

  TerminalSession csv(report({"--csv", "."}));
  expectStatus(csv, 0);
  EXPECT_EQ(csv.text(1, 1, 24), "workstation,host,pid,sta") << csv.screenText();
  EXPECT_EQ(csv.text(2, 1, 3), "WS,") << csv.screenText();
}

// Ctrl-C ends the run at once, and the record's end line says so.
TEST_F(WindowsE2e, CtrlCWritesTheEndLineOfTheRecord) {
  TerminalSession session(options({"--log", "run.log", "WS"}));
  ASSERT_TRUE(session.waitUntil([&] { return runCounterShown(session) >= 3; }, kSeconds))
      << session.screenText();
  session.type("\x03");
  expectStatus(session, 130);
  const std::vector<std::string> lines = linesOf(readFile(path("run.log")));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(field(lines.back(), "ending"), "\"signal\"");
  EXPECT_EQ(field(lines.back(), "status"), "130");
  EXPECT_EQ(field(lines.back(), "cause"), "\"Ctrl-C\"");
  EXPECT_GE(std::stol(field(lines.back(), "passes_completed")), 3);
}

// While the panel runs the console's title is the workstation's name and pace (wine sends
// SetConsoleTitle to the terminal as OSC 0); every ending gives the console's own title
// back, the quit and Ctrl-C's control handler alike. The console under wine has no title
// of its own before the run, so the one given back is empty.
TEST_F(WindowsE2e, EveryEndingGivesTheConsoleTitleBack) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* key;  // typed once the pace shows; none: the run ends by itself
    int status;
  } endings[] = {
      {"quit", {"WS1"}, "q", 0},
      {"Ctrl-C", {"WS2"}, "\x03", 130},
      {"the time reached", {"--duration", "2", "WS3"}, nullptr, 0},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.what);
    TerminalSession session(options(ending.args));
    ASSERT_TRUE(session.waitUntil([&] { return session.title().ends_with("/s"); }, kSeconds))
        << "title: " << session.title() << "\n"
        << session.screenText();
    EXPECT_EQ(session.title().rfind(ending.args.back() + " ", 0), 0u) << session.title();
    if (ending.key != nullptr) session.type(ending.key);
    expectStatus(session, ending.status);
    EXPECT_EQ(session.title(), "");
  }
}

// --start-at waits for that second before the directory is made, given as seconds since
// the epoch or as the local time of day (wine's time zone is this machine's).
TEST_F(WindowsE2e, TheStartAtTimeIsWaitedFor) {
  for (const bool epoch : {true, false}) {
    SCOPED_TRACE(epoch ? "@SECONDS" : "HH:MM:SS");
    TemporaryDirectory dir;
    const time_t start = time(nullptr) + 2;
    tm local{};
    localtime_r(&start, &local);
    char clock[16];
    strftime(clock, sizeof clock, "%H:%M:%S", &local);
    const std::string when = epoch ? "@" + std::to_string(start) : std::string(clock);
    SessionOptions run = options({"--log", "run.log", "--start-at", when, "--passes", "1", "WS"});
    run.directory = dir.path();
    TerminalSession session(run);
    EXPECT_TRUE(session.waitUntil([&] { return exists(dir.path() + "/WS"); }, kSeconds));
    expectStatus(session, 0);
    EXPECT_GE(time(nullptr), start);
    const std::vector<std::string> lines = linesOf(readFile(dir.path() + "/run.log"));
    ASSERT_FALSE(lines.empty());
    // "2026-12-23T17:50:01.000064Z": at or after the start second, and soon after it.
    const std::string startTime = field(lines.front(), "time");
    tm fields{};
    ASSERT_TRUE(strptime(startTime.c_str() + 1, "%Y-%m-%dT%H:%M:%S", &fields)) << startTime;
    EXPECT_GE(timegm(&fields), start) << startTime;
    EXPECT_LE(timegm(&fields), start + 5) << startTime;
  }
}

// Two workstations append to one record at once: every line is whole, each run has its
// start and end.
TEST_F(WindowsE2e, TwoWorkstationsAppendWholeLinesToOneRecord) {
  TerminalSession first(options({"--log", "shared.log", "--passes", "40", "WS1"}));
  TerminalSession second(options({"--log", "shared.log", "--passes", "40", "WS2"}));
  expectStatus(first, 0);
  expectStatus(second, 0);
  const std::vector<std::string> lines = linesOf(readFile(path("shared.log")));
  int starts = 0;
  int ends = 0;
  for (const std::string& line : lines) {
    ASSERT_TRUE(line.size() > 2 && line.front() == '{' && line.back() == '}') << line;
    starts += field(line, "type") == "\"start\"";
    ends += field(line, "type") == "\"end\"";
  }
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(passesIn(lines), 80);
}

}  // namespace
}  // namespace tav49
