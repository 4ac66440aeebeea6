// The real RecordHost on Windows: QueryPerformanceCounter and the precise system time
// (both answered without entering the kernel), the wait on a waitable timer set to the
// start time, and the record file opened for appending only. The end line of an ending at
// once is windows_ending's, armed from here.
#pragma once

#include <windows.h>

#include <string>

#include "host/record_host.h"

namespace tav49 {

class WindowsRecordHost : public RecordHost {
 public:
  WindowsRecordHost();
  ~WindowsRecordHost() override;
  WindowsRecordHost(const WindowsRecordHost&) = delete;
  WindowsRecordHost& operator=(const WindowsRecordHost&) = delete;

  std::int64_t monotonicNanoseconds() override;
  UtcTime utcNow() override;
  void waitUntil(const StartAt& start) override;
  std::string nodeName() override;
  std::int64_t processId() override;
  std::string currentDirectory() override;
  // A UTF-8 path, opened for appending only.
  void openRecord(const std::string& path) override;
  void appendLine(std::string_view line) override;
  void armEmergencyEnd(std::string_view workstationJson, std::string_view startLine) override;
  void appendStartLine(std::string_view line) override;
  std::atomic<std::uint64_t>& passesCompletedCounter() override;
  void appendEndLine(std::string_view line) override;

 private:
  void appendUnderLock(std::string_view line, bool startLine);

  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string path_;
  std::int64_t ticksPerSecond_ = 1;
};

}  // namespace tav49
