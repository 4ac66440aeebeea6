#include "host/windows_record_host.h"

#include "base/failure.h"
#include "host/local_moment.h"
#include "host/windows_ending.h"
#include "host/windows_file_time.h"
#include "host/windows_monotonic.h"
#include "host/windows_text.h"

namespace tav49 {

WindowsRecordHost::WindowsRecordHost() : ticksPerSecond_(performanceTicksPerSecond()) {}

void WindowsRecordHost::openRecord(const std::string& path) {
  path_ = path;
  // Append access only: every write goes to the end of the file as it is then, also when
  // other workstations append to the same record.
  file_ = CreateFileW(wideText(path_).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) failLastError("open " + path_);
}

// Never closed under an ending's write: the handle is given up first.
WindowsRecordHost::~WindowsRecordHost() {
  if (file_ != INVALID_HANDLE_VALUE && ending::releaseRecord()) CloseHandle(file_);
}

// The clock the pass host reads in the file work too.
std::int64_t WindowsRecordHost::monotonicNanoseconds() {
  return tav49::monotonicNanoseconds(ticksPerSecond_);
}

UtcTime WindowsRecordHost::utcNow() {
  return systemUtcTime();
}

void WindowsRecordHost::waitUntil(const StartAt& start) {
  std::int64_t seconds = start.epochSeconds;
  if (!start.epoch) {
    const auto offset = [](std::int64_t utc) -> std::int64_t {
      const FILETIME utcTime = fileTimeOf(kEpochTicks + utc * kTicksPerSecond);
      SYSTEMTIME utcFields{};
      SYSTEMTIME localFields{};
      FILETIME localTime{};
      if (!FileTimeToSystemTime(&utcTime, &utcFields) ||
          !SystemTimeToTzSpecificLocalTime(nullptr, &utcFields, &localFields) ||
          !SystemTimeToFileTime(&localFields, &localTime)) {
        failLastError("wait for the start time");
      }
      return (ticksOf(localTime) - ticksOf(utcTime)) / kTicksPerSecond;
    };
    seconds = nextLocalMoment((systemTicks() - kEpochTicks) / kTicksPerSecond, start.hour,
                              start.minute, start.second, offset);
  }
  const std::int64_t target = kEpochTicks + seconds * kTicksPerSecond;
  // An absolute due time follows the system clock, as the start time is meant.
  const HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  if (timer == nullptr) failLastError("wait for the start time");
  LARGE_INTEGER due{};
  due.QuadPart = target;
  const bool set = SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != 0;
  const DWORD error = GetLastError();
  const DWORD waited = set ? WaitForSingleObject(timer, INFINITE) : WAIT_FAILED;
  const DWORD waitError = GetLastError();
  CloseHandle(timer);
  if (!set) failWith(error, "wait for the start time");
  if (waited != WAIT_OBJECT_0) failWith(waitError, "wait for the start time");
}

std::string WindowsRecordHost::nodeName() {
  DWORD size = 0;
  GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
  std::wstring name(size, L'\0');
  if (!GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) {
    failLastError("read the node name");
  }
  name.resize(size);
  return utf8Text(name);
}

std::int64_t WindowsRecordHost::processId() {
  return GetCurrentProcessId();
}

std::string WindowsRecordHost::currentDirectory() {
  std::wstring path(GetCurrentDirectoryW(0, nullptr), L'\0');
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
  if (length == 0 || length >= path.size()) failLastError("read the current directory");
  path.resize(length);
  return utf8Text(path);
}

// One WriteFile per line. A disk file takes a synchronous write whole or fails it, so the
// record never holds a torn line; fewer bytes than asked would be a full disk.
void WindowsRecordHost::appendLine(std::string_view line) {
  appendUnderLock(line, false);
}

void WindowsRecordHost::appendStartLine(std::string_view line) {
  appendUnderLock(line, true);
}

// A start line that went in leaves the emergency end none to write.
void WindowsRecordHost::appendUnderLock(std::string_view line, bool startLine) {
  DWORD written = 0;
  bool wrote = true;
  DWORD error = NO_ERROR;
  {
    const ending::RecordWriting hold;
    if (!hold.open()) return;  // the program is ending: the end line is the last
    wrote = WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) != 0;
    error = GetLastError();
    if (wrote && startLine) ending::dropPendingStartLine();
  }
  if (!wrote) failWith(error, "write " + path_);
  if (written != line.size()) failWith(ERROR_DISK_FULL, "write " + path_);
}

void WindowsRecordHost::armEmergencyEnd(std::string_view workstationJson,
                                        std::string_view startLine) {
  ending::prepareRecord(file_, workstationJson, startLine);
  ending::armRecord();
}

std::atomic<std::uint64_t>& WindowsRecordHost::passesCompletedCounter() {
  return ending::passesCompletedCounter();
}

void WindowsRecordHost::appendEndLine(std::string_view line) {
  if (!ending::claimEndLine()) return;
  try {
    appendLine(line);
  } catch (const Failure&) {
    ending::endLineDone();
    throw;
  }
  ending::endLineDone();
}

}  // namespace tav49
