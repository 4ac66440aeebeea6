// The real RecordHost on Windows: QueryPerformanceCounter and the precise system time
// (both answered without entering the kernel), the wait on a waitable timer set to the
// start time, and the record file opened for appending only. The end line of an ending at
// once is windows_ending's, armed from here.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "host/record_host.h"

namespace tav49 {

class WindowsRecordHost : public RecordHost {
 public:
  // Opens the record file (UTF-8 path, relative to the current directory), creating it if
  // need be; a failure throws. No path: no record file.
  explicit WindowsRecordHost(const std::optional<std::string>& logPath);
  ~WindowsRecordHost() override;
  WindowsRecordHost(const WindowsRecordHost&) = delete;
  WindowsRecordHost& operator=(const WindowsRecordHost&) = delete;

  std::int64_t monotonicNanoseconds() override;
  UtcTime utcNow() override;
  void waitUntil(const StartAt& start) override;
  std::string nodeName() override;
  std::int64_t processId() override;
  std::string currentDirectory() override;
  void appendLine(std::string_view line) override;
  void armEmergencyEnd(std::string_view workstationJson) override;
  void notePassesCompleted(std::uint64_t passes) override;
  void appendEndLine(std::string_view line) override;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool armWithNextLine_ = false;
  std::string path_;
  std::int64_t ticksPerSecond_ = 1;
};

}  // namespace tav49
