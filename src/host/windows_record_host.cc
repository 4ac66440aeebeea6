#include "host/windows_record_host.h"

#include <atomic>
#include <cstring>

#include "base/failure.h"
#include "host/windows_text.h"
#include "record/pending_start_line.h"

namespace tav49 {
namespace {

// FILETIME counts 100 ns from 1601-01-01; the epoch is 11644473600 s later.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;

std::int64_t ticksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

FILETIME fileTimeOf(std::int64_t ticks) {
  const auto bits = static_cast<std::uint64_t>(ticks);
  return {static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)};
}

std::int64_t systemTicks() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  return ticksOf(now);
}

// The state the emergency end line is made from.
constexpr int kUnarmed = 0;
constexpr int kArmed = 1;
constexpr int kEndWriting = 2;
constexpr int kEndWritten = 3;
std::atomic<int> emergencyState{kUnarmed};
std::atomic<std::uint64_t> emergencyPasses{0};
HANDLE emergencyFile = INVALID_HANDLE_VALUE;
char emergencyWorkstation[FixedLine::kCapacity / 4];
std::size_t emergencyWorkstationLength = 0;
// Held while a line is written, so that the ending never cuts one off: a line is whole in
// the record or not there. After an emergency end line nothing more is written.
SRWLOCK writing = SRWLOCK_INIT;
bool endedAtOnce = false;             // under writing
PendingStartLine emergencyStartLine;  // under writing; until the run's own start line is in

// A write stuck on a server that has gone must not keep the ending waiting for long.
bool holdWritingFor(DWORD milliseconds) {
  const ULONGLONG until = GetTickCount64() + milliseconds;
  while (!TryAcquireSRWLockExclusive(&writing)) {
    if (GetTickCount64() >= until) return false;
    Sleep(1);
  }
  return true;
}

void writeEmergencyEnd(std::string_view ending, int status, std::string_view causeJson) {
  int expected = kArmed;
  if (!emergencyState.compare_exchange_strong(expected, kEndWriting)) {
    // The program's own end line is being written: it is let finish.
    const ULONGLONG until = GetTickCount64() + 2000;
    while (emergencyState == kEndWriting && GetTickCount64() < until) Sleep(1);
    return;
  }
  if (!holdWritingFor(2000)) return;
  const std::int64_t ticks = systemTicks() - kEpochTicks;
  const UtcTime now{ticks / kTicksPerSecond,
                    static_cast<std::int32_t>(ticks % kTicksPerSecond / 10)};
  FixedLine line;
  appendEndLine(line, std::string_view(emergencyWorkstation, emergencyWorkstationLength), now,
                ending, status, emergencyPasses.load(std::memory_order_relaxed), causeJson);
  // The program ends now: there is no one left to tell of a failure.
  DWORD written = 0;
  if (emergencyStartLine.held()) {
    const std::string_view start = emergencyStartLine.timedAt(now);
    WriteFile(emergencyFile, start.data(), static_cast<DWORD>(start.size()), &written, nullptr);
  }
  if (!line.overflowed()) {
    WriteFile(emergencyFile, line.view().data(), static_cast<DWORD>(line.view().size()), &written,
              nullptr);
  }
  endedAtOnce = true;
  emergencyState = kEndWritten;
  ReleaseSRWLockExclusive(&writing);
}

}  // namespace

WindowsRecordHost::WindowsRecordHost() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  ticksPerSecond_ = frequency.QuadPart;
}

void WindowsRecordHost::openRecord(const std::string& path) {
  path_ = path;
  // Append access only: every write goes to the end of the file as it is then, also when
  // other workstations append to the same record.
  file_ = CreateFileW(wideText(path_).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) failLastError("open " + path_);
}

WindowsRecordHost::~WindowsRecordHost() {
  int expected = kArmed;
  emergencyState.compare_exchange_strong(expected, kUnarmed);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

std::int64_t WindowsRecordHost::monotonicNanoseconds() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const std::int64_t seconds = now.QuadPart / ticksPerSecond_;
  const std::int64_t rest = now.QuadPart % ticksPerSecond_;
  return seconds * 1'000'000'000 + rest * 1'000'000'000 / ticksPerSecond_;
}

UtcTime WindowsRecordHost::utcNow() {
  const std::int64_t ticks = systemTicks() - kEpochTicks;
  return {ticks / kTicksPerSecond, static_cast<std::int32_t>(ticks % kTicksPerSecond / 10)};
}

void WindowsRecordHost::waitUntil(const StartAt& start) {
  std::int64_t target = kEpochTicks + start.epochSeconds * kTicksPerSecond;
  if (!start.epoch) {
    // The next time the local clock shows it: today, or else tomorrow.
    const std::int64_t now = systemTicks();
    for (int day = 0; day < 2; ++day) {
      SYSTEMTIME local{};
      GetLocalTime(&local);
      FILETIME date{};
      SystemTimeToFileTime(&local, &date);
      FILETIME shifted = fileTimeOf(ticksOf(date) + day * 86'400 * kTicksPerSecond);
      FileTimeToSystemTime(&shifted, &local);
      local.wHour = static_cast<WORD>(start.hour);
      local.wMinute = static_cast<WORD>(start.minute);
      local.wSecond = static_cast<WORD>(start.second);
      local.wMilliseconds = 0;
      SYSTEMTIME utc{};
      FILETIME utcTime{};
      if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ||
          !SystemTimeToFileTime(&utc, &utcTime)) {
        failLastError("wait for the start time");
      }
      target = ticksOf(utcTime);
      if (target >= now) break;
    }
  }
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
  AcquireSRWLockExclusive(&writing);
  if (endedAtOnce) {  // the program is ending: the end line is the last
    ReleaseSRWLockExclusive(&writing);
    return;
  }
  DWORD written = 0;
  const bool wrote =
      WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) != 0;
  const DWORD error = GetLastError();
  if (wrote && startLine) emergencyStartLine.drop();
  ReleaseSRWLockExclusive(&writing);
  if (!wrote) failWith(error, "write " + path_);
  if (written != line.size()) failWith(ERROR_DISK_FULL, "write " + path_);
}

void WindowsRecordHost::armEmergencyEnd(std::string_view workstationJson,
                                        std::string_view startLine) {
  if (workstationJson.size() > sizeof emergencyWorkstation) return;  // no name is that long
  std::memcpy(emergencyWorkstation, workstationJson.data(), workstationJson.size());
  emergencyWorkstationLength = workstationJson.size();
  emergencyFile = file_;
  AcquireSRWLockExclusive(&writing);
  endedAtOnce = false;
  emergencyStartLine.hold(startLine);
  ReleaseSRWLockExclusive(&writing);
  emergencyState = kArmed;
}

void WindowsRecordHost::notePassesCompleted(std::uint64_t passes) {
  emergencyPasses.store(passes, std::memory_order_relaxed);
}

void WindowsRecordHost::appendEndLine(std::string_view line) {
  int state = emergencyState.load();
  do {
    if (state == kEndWriting || state == kEndWritten) return;
  } while (!emergencyState.compare_exchange_weak(state, kEndWriting));
  try {
    appendLine(line);
  } catch (const Failure&) {
    emergencyState = kEndWritten;
    throw;
  }
  emergencyState = kEndWritten;
}

namespace record_emergency {

void endByEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      writeEmergencyEnd("signal", 130, "\"Ctrl-C\"");
      return;
    case CTRL_BREAK_EVENT:
      writeEmergencyEnd("signal", 130, "\"Ctrl-Break\"");
      return;
    case CTRL_CLOSE_EVENT:
      writeEmergencyEnd("terminal", 129, "\"console closed\"");
      return;
    default:
      writeEmergencyEnd("terminal", 129, "\"session ended\"");
  }
}

void endByConsoleGone() {
  writeEmergencyEnd("terminal", 129, "\"terminal gone\"");
}

}  // namespace record_emergency

}  // namespace tav49
