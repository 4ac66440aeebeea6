// The real RecordHost: clock_gettime (answered in user space through the vDSO), the wait
// with clock_nanosleep, and the record file opened for appending. The end line of an
// ending at once is posix_ending's, armed from here.
#pragma once

#include <string>

#include "host/record_host.h"

namespace tav49 {

class PosixRecordHost : public RecordHost {
 public:
  PosixRecordHost() = default;
  ~PosixRecordHost() override;
  PosixRecordHost(const PosixRecordHost&) = delete;
  PosixRecordHost& operator=(const PosixRecordHost&) = delete;

  std::int64_t monotonicNanoseconds() override;
  UtcTime utcNow() override;
  void waitUntil(const StartAt& start) override;
  std::string nodeName() override;
  std::int64_t processId() override;
  std::string currentDirectory() override;
  // The file is made 0666 before the umask.
  void openRecord(const std::string& path) override;
  void appendLine(std::string_view line) override;
  void armEmergencyEnd(std::string_view workstationJson, std::string_view startLine) override;
  void appendStartLine(std::string_view line) override;
  std::atomic<std::uint64_t>& passesCompletedCounter() override;
  void appendEndLine(std::string_view line) override;

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace tav49
