// What the run's options take from the system: the clocks, the wait for the start time,
// the facts the start line names, and the record file. PosixRecordHost is the real one;
// the tests have a scripted fake.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/start_at.h"
#include "record/record_lines.h"

namespace tav49 {

class RecordHost {
 public:
  virtual ~RecordHost() = default;

  // Neither reading of a clock makes a system call.
  virtual std::int64_t monotonicNanoseconds() = 0;
  virtual UtcTime utcNow() = 0;
  // Returns at the start time; the ending signals end the wait as they end the program.
  virtual void waitUntil(const StartAt& start) = 0;

  virtual std::string nodeName() = 0;
  virtual std::int64_t processId() = 0;
  virtual std::string currentDirectory() = 0;  // absolute

  // Opens the record file for appending, a relative path from the current directory,
  // creating it if need be; a failure throws.
  virtual void openRecord(const std::string& path) = 0;
  // The record file: each line with one write(2), whole or not at all; a failure throws.
  virtual void appendLine(std::string_view line) = 0;
  // From now on a signal or the terminal going away writes the end line itself, for the
  // workstation (as a JSON string) and the passes noted last; before it, startLine timed
  // at that moment, as long as appendStartLine has not written one.
  virtual void armEmergencyEnd(std::string_view workstationJson, std::string_view startLine) = 0;
  // The start line; an emergency end after it writes no start line of its own.
  virtual void appendStartLine(std::string_view line) = 0;
  // The count of passes completed that an emergency end line gives: the caller stores
  // each pass's count in it (relaxed), with no call a pass.
  virtual std::atomic<std::uint64_t>& passesCompletedCounter() = 0;
  // The end line, unless an emergency one was written; nothing goes to the record after it.
  virtual void appendEndLine(std::string_view line) = 0;
};

}  // namespace tav49
