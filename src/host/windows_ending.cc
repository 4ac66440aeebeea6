#include "host/windows_ending.h"

#include <atomic>
#include <cstring>
#include <cwchar>

#include "host/windows_file_time.h"
#include "record/pending_start_line.h"
#include "record/record_lines.h"

namespace tav49::ending {
namespace {

// No ending waits longer than this for a lock or for the program's own end line: a write
// stuck on a server that has gone, or a console frozen by a selection, must not keep it.
constexpr DWORD kBoundMilliseconds = 2000;

bool holdFor(SRWLOCK& lock, DWORD milliseconds) {
  const ULONGLONG until = GetTickCount64() + milliseconds;
  while (!TryAcquireSRWLockExclusive(&lock)) {
    if (GetTickCount64() >= until) return false;
    Sleep(1);
  }
  return true;
}

// The status of the first ending at once; 0 until one has begun.
std::atomic<int> endingStatus{0};

// ---- the console

SRWLOCK consoleLock = SRWLOCK_INIT;
HANDLE restoreOutput = INVALID_HANDLE_VALUE;
DWORD restoreCursorSize = 25;
HANDLE restoreInput = INVALID_HANDLE_VALUE;
DWORD restoreInputMode = 0;
COORD restoreCursor{0, 0};
wchar_t ownTitle[1024];
bool titleShown = false;  // a title of the run's own is shown instead of ownTitle
std::atomic<bool> shellRunning{false};

BOOL WINAPI onControl(DWORD event) {
  const int status = statusOfEvent(event);
  if (status == 0) return FALSE;
  if (status == 130 && shellRunning) return TRUE;
  endNow(byEvent(event));
}

// ---- the record's end line

constexpr int kUnarmed = 0;
constexpr int kArmed = 1;
constexpr int kEndWriting = 2;
constexpr int kEndWritten = 3;
std::atomic<int> recordState{kUnarmed};
std::atomic<std::uint64_t> passesCompleted{0};
HANDLE recordFile = INVALID_HANDLE_VALUE;  // under writing
char workstation[FixedLine::kCapacity / 4];
std::size_t workstationLength = 0;
PendingStartLine pendingStart;  // under writing; until the run's own start line is in
// Held while a line is written, so that the ending never cuts one off: a line is whole in
// the record or not there. After an ending's end line nothing more is written.
SRWLOCK writing = SRWLOCK_INIT;
bool endedAtOnce = false;  // under writing

}  // namespace

int statusOfEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return 130;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return 129;
    default:
      return 0;
  }
}

Cause byEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return {.status = 130, .ending = record_schema::ending::kSignal, .causeJson = "\"Ctrl-C\""};
    case CTRL_BREAK_EVENT:
      return {
          .status = 130, .ending = record_schema::ending::kSignal, .causeJson = "\"Ctrl-Break\""};
    case CTRL_CLOSE_EVENT:
      return {.status = 129,
              .ending = record_schema::ending::kTerminal,
              .causeJson = "\"console closed\""};
    default:
      return {.status = 129,
              .ending = record_schema::ending::kTerminal,
              .causeJson = "\"session ended\""};
  }
}

Cause consoleGone() {
  return {
      .status = 129, .ending = record_schema::ending::kTerminal, .causeJson = "\"terminal gone\""};
}

void endNow(const Cause& cause) {
  int first = 0;
  if (!endingStatus.compare_exchange_strong(first, cause.status)) {
    // Another thread is ending the program and decides how; it ends the process well
    // within this.
    Sleep(4 * kBoundMilliseconds);
    ExitProcess(static_cast<UINT>(first));
  }
  writeEndLine(cause);
  // Kept: nothing draws after the restore. A renderer that does not let go within the
  // bound is stuck in the console, and the restore goes ahead without it.
  holdFor(consoleLock, kBoundMilliseconds);
  if (restoreOutput != INVALID_HANDLE_VALUE) {
    const CONSOLE_CURSOR_INFO shown{restoreCursorSize, TRUE};
    SetConsoleCursorPosition(restoreOutput, restoreCursor);
    SetConsoleCursorInfo(restoreOutput, &shown);
  }
  if (restoreInput != INVALID_HANDLE_VALUE) SetConsoleMode(restoreInput, restoreInputMode);
  giveTitleBack();
  if (!cause.errorLine.empty()) {
    DWORD written = 0;  // nowhere left to report a failed report
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), cause.errorLine.data(),
              static_cast<DWORD>(cause.errorLine.size()), &written, nullptr);
  }
  ExitProcess(static_cast<UINT>(cause.status));
}

void install() {
  SetConsoleCtrlHandler(onControl, TRUE);
}

void setShellRunning(bool running) {
  shellRunning = running;
}

void noteOutput(HANDLE output, DWORD cursorSize) {
  ConsoleLock hold;
  restoreOutput = output;
  restoreCursorSize = cursorSize;
}

void noteInput(HANDLE input, DWORD mode) {
  ConsoleLock hold;
  restoreInput = input;
  restoreInputMode = mode;
}

void noteCursor(COORD position) {
  restoreCursor = position;  // called under ConsoleLock by the renderer
}

void noteOwnTitle(const wchar_t* title) {
  wcsncpy(ownTitle, title, std::size(ownTitle) - 1);
  titleShown = true;
}

void giveTitleBack() {
  if (!titleShown) return;
  SetConsoleTitleW(ownTitle);
  titleShown = false;
}

ConsoleLock::ConsoleLock() {
  AcquireSRWLockExclusive(&consoleLock);
}

ConsoleLock::~ConsoleLock() {
  ReleaseSRWLockExclusive(&consoleLock);
}

void prepareRecord(HANDLE file, std::string_view workstationJson, std::string_view startLine) {
  if (workstationJson.size() > sizeof workstation) return;  // no name is that long
  std::memcpy(workstation, workstationJson.data(), workstationJson.size());
  workstationLength = workstationJson.size();
  const RecordWriting hold;
  pendingStart.hold(startLine);
  recordFile = file;
  endedAtOnce = false;
  recordState = kUnarmed;
}

void dropPendingStartLine() {
  pendingStart.drop();
}

void armRecord() {
  int expected = kUnarmed;
  recordState.compare_exchange_strong(expected, kArmed);
}

std::atomic<std::uint64_t>& passesCompletedCounter() {
  return passesCompleted;
}

bool claimEndLine() {
  int state = recordState.load();
  do {
    if (state == kEndWriting || state == kEndWritten) return false;
  } while (!recordState.compare_exchange_weak(state, kEndWriting));
  return true;
}

void endLineDone() {
  recordState = kEndWritten;
}

void writeEndLine(const Cause& cause) {
  // Taken first, so that a line going in (the start line that arms) is whole before the
  // state is looked at.
  if (!holdFor(writing, kBoundMilliseconds)) return;
  int expected = kArmed;
  if (!recordState.compare_exchange_strong(expected, kEndWriting)) {
    ReleaseSRWLockExclusive(&writing);
    // The program's own end line may be on its way to the record: it is let finish.
    const ULONGLONG until = GetTickCount64() + kBoundMilliseconds;
    while (recordState == kEndWriting && GetTickCount64() < until) Sleep(1);
    return;
  }
  const UtcTime now = systemUtcTime();
  FixedLine line;
  appendEndLine(line, std::string_view(workstation, workstationLength), now, cause.ending,
                cause.status, passesCompleted.load(std::memory_order_relaxed), cause.causeJson);
  if (!line.overflowed() && recordFile != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    // The program ends now: there is no one left to tell of a failure.
    if (pendingStart.held()) {
      const std::string_view start = pendingStart.timedAt(now);
      WriteFile(recordFile, start.data(), static_cast<DWORD>(start.size()), &written, nullptr);
    }
    WriteFile(recordFile, line.view().data(), static_cast<DWORD>(line.view().size()), &written,
              nullptr);
  }
  endedAtOnce = true;
  recordState = kEndWritten;
  ReleaseSRWLockExclusive(&writing);
}

bool releaseRecord() {
  // Still armed, the run is on its way out through an exception (memory out), whose
  // ending writes the end line with this handle.
  if (recordState == kArmed) return false;
  if (!holdFor(writing, kBoundMilliseconds)) return false;
  recordFile = INVALID_HANDLE_VALUE;
  ReleaseSRWLockExclusive(&writing);
  return true;
}

RecordWriting::RecordWriting() {
  AcquireSRWLockExclusive(&writing);
}

RecordWriting::~RecordWriting() {
  ReleaseSRWLockExclusive(&writing);
}

bool RecordWriting::open() const {
  return !endedAtOnce;
}

}  // namespace tav49::ending
