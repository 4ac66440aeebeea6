// The real RecordHost: clock_gettime (answered in user space through the vDSO), the wait
// with clock_nanosleep, and the record file opened for appending. The end line of an
// ending at once is posix_ending's, armed from here.
#pragma once

#include <optional>
#include <string>

#include "host/record_host.h"

namespace tav49 {

class PosixRecordHost : public RecordHost {
 public:
  // Opens the record file, a relative path from the current directory, creating it if
  // need be (0666 before the umask); a failure throws. No path: no record file.
  explicit PosixRecordHost(const std::optional<std::string>& logPath);
  ~PosixRecordHost() override;
  PosixRecordHost(const PosixRecordHost&) = delete;
  PosixRecordHost& operator=(const PosixRecordHost&) = delete;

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
  void writeLine(std::string_view line);

  int fd_ = -1;
  bool armWithNextLine_ = false;
  std::string path_;
};

}  // namespace tav49
