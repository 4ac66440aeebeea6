// The real RecordHost on Windows: QueryPerformanceCounter and the precise system time
// (both answered without entering the kernel), the wait on a waitable timer set to the
// start time, and the record file opened for appending only. It also keeps what the
// console control handler needs to write the end line when the run ends at once.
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
  void notePassesCompleted(std::uint64_t passes) override;
  void appendEndLine(std::string_view line) override;

 private:
  void appendUnderLock(std::string_view line, bool startLine);

  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string path_;
  std::int64_t ticksPerSecond_ = 1;
};

// A console control event or the console going away ends the program at once; these
// write the end line first when the record is armed and no end line was written. They run
// on the control handler's thread: a line the program is writing is let finish first.
namespace record_emergency {
void endByEvent(DWORD event);
void endByConsoleGone();
}  // namespace record_emergency

}  // namespace tav49
