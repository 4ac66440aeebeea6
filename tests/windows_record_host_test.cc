// The Windows record host in a temporary directory: lines appended whole to what the file
// holds, also by two hosts on one file; the end line of each console event as the control
// handler writes it, and only one end line per run; the clocks.
#include "host/windows_record_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "host/windows_ending.h"
#include "windows_temporary_directory.h"

namespace tav49 {
namespace {

namespace fs = std::filesystem;

class WindowsRecordHostIn : public InTemporaryDirectory {};

TEST_F(WindowsRecordHostIn, LinesGoAfterWhatTheFileHoldsAlsoFromTwoHosts) {
  std::ofstream("run.log", std::ios::binary) << "earlier\n";
  {
    WindowsRecordHost first;
    WindowsRecordHost second;
    first.openRecord("run.log");
    second.openRecord("run.log");
    first.appendLine("one\n");
    second.appendLine("two\n");
    first.appendLine("three\n");
  }
  EXPECT_EQ(contents("run.log"), "earlier\none\ntwo\nthree\n");
}

TEST_F(WindowsRecordHostIn, ARecordThatCannotBeOpenedIsAFailureNamingIt) {
  try {
    WindowsRecordHost host;
    host.openRecord("missing\\run.log");
    ADD_FAILURE() << "opened";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(failure.operation(), "open missing\\run.log");
  }
}

// Each console event ends the run with its own end line; after it nothing more is
// written, not even the program's own end line.
TEST_F(WindowsRecordHostIn, EachConsoleEventWritesItsEndLineAndNothingFollows) {
  struct Case {
    DWORD event;
    const char* ending;
    int status;
    const char* cause;
  };
  const std::vector<Case> cases = {
      {CTRL_C_EVENT, "signal", 130, "\"Ctrl-C\""},
      {CTRL_BREAK_EVENT, "signal", 130, "\"Ctrl-Break\""},
      {CTRL_CLOSE_EVENT, "terminal", 129, "\"console closed\""},
      {CTRL_LOGOFF_EVENT, "terminal", 129, "\"session ended\""},
      {CTRL_SHUTDOWN_EVENT, "terminal", 129, "\"session ended\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    fs::remove("run.log");
    WindowsRecordHost host;
    host.openRecord("run.log");
    host.armEmergencyEnd("\"WS\"", "");
    host.appendStartLine("the start\n");
    host.passesCompletedCounter().store(7);
    ending::writeEndLine(ending::byEvent(c.event));
    ending::writeEndLine(ending::byEvent(c.event));  // a second event finds the end written
    host.appendLine("an interval\n");
    host.appendEndLine("the program's end line\n");
    const std::string record = contents("run.log");
    ASSERT_EQ(record.rfind("the start\n", 0), 0u) << record;
    const std::string line = record.substr(10);
    EXPECT_EQ(line.rfind("{\"type\":\"end\",\"workstation\":\"WS\",\"time\":\"", 0), 0u) << line;
    EXPECT_NE(line.find(std::string("\"ending\":\"") + c.ending +
                        "\",\"status\":" + std::to_string(c.status) +
                        ",\"passes_completed\":7,\"cause\":" + c.cause + "}\n"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
  }
}

TEST_F(WindowsRecordHostIn, AfterTheProgramsEndLineAnEventWritesNoOther) {
  WindowsRecordHost host;
  host.openRecord("run.log");
  host.armEmergencyEnd("\"WS\"", "");
  host.appendStartLine("the start\n");
  host.appendEndLine("the end\n");
  ending::writeEndLine(ending::byEvent(CTRL_C_EVENT));
  ending::writeEndLine(ending::consoleGone());
  EXPECT_EQ(contents("run.log"), "the start\nthe end\n");
}

// A record whose host is gone gets nothing more from an event.
TEST_F(WindowsRecordHostIn, AnEventAfterTheHostIsGoneWritesNothing) {
  {
    WindowsRecordHost host;
    host.openRecord("run.log");
    host.armEmergencyEnd("\"WS\"", "");
    host.appendStartLine("the start\n");
    host.appendEndLine("the end\n");
  }
  ending::writeEndLine(ending::byEvent(CTRL_C_EVENT));
  EXPECT_EQ(contents("run.log"), "the start\nthe end\n");
}

// An event before the run's own start line writes the start line held, timed at the
// event, and then its end line; once the start line is in, it writes the end line alone.
TEST_F(WindowsRecordHostIn, AnEventBeforeTheStartLineWritesTheStartLineHeldFirst) {
  const std::string held =
      "{\"type\":\"start\",\"workstation\":\"WS\",\"time\":\"2000-01-01T00:00:00.000000Z\","
      "\"histogram\":\"log-linear-8bit-us\"}\n";
  for (const bool startWritten : {false, true}) {
    SCOPED_TRACE(startWritten);
    fs::remove("run.log");
    WindowsRecordHost host;
    host.openRecord("run.log");
    host.armEmergencyEnd("\"WS\"", held);
    if (startWritten) host.appendStartLine("the start line\n");
    ending::writeEndLine(ending::byEvent(CTRL_C_EVENT));
    const std::string lines = contents("run.log");
    const std::string first = lines.substr(0, lines.find('\n') + 1);
    if (startWritten) {
      EXPECT_EQ(first, "the start line\n");
    } else {
      EXPECT_EQ(first.rfind("{\"type\":\"start\",\"workstation\":\"WS\",\"time\":\"", 0), 0u);
      EXPECT_EQ(first.find("2000-01-01"), std::string::npos) << "timed at the event: " << first;
    }
    const std::string rest = lines.substr(first.size());
    EXPECT_EQ(rest.rfind("{\"type\":\"end\",", 0), 0u) << lines;
    EXPECT_EQ(rest.find('\n'), rest.size() - 1) << lines;
  }
}

TEST_F(WindowsRecordHostIn, TheClocksAgreeWithTheSystemsAndTheDirectoryIsAbsolute) {
  WindowsRecordHost host;
  const std::int64_t before = host.monotonicNanoseconds();
  Sleep(20);
  const std::int64_t elapsed = host.monotonicNanoseconds() - before;
  EXPECT_GE(elapsed, 15'000'000);
  EXPECT_LT(elapsed, 5'000'000'000);
  const std::int64_t now = static_cast<std::int64_t>(time(nullptr));
  EXPECT_LE(std::abs(host.utcNow().seconds - now), 2);
  const std::string directory = host.currentDirectory();
  EXPECT_EQ(directory.substr(1, 2), ":\\") << directory;
  EXPECT_FALSE(host.nodeName().empty());
  EXPECT_EQ(host.processId(), static_cast<std::int64_t>(GetCurrentProcessId()));
}

}  // namespace
}  // namespace tav49
