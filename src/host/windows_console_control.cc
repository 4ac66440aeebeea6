/*
 * Puts the console back as it was and ends the process, on a control event or when called to. What
 * to restore is noted beforehand; handles still invalid are passed over. Windows runs onControl on
 * a thread of its own, hence the lock around the notes and the atomic flag.
 */
#include "host/windows_console_control.h"

#include <atomic>

#include "host/windows_record_host.h"

namespace tav49::console_control {
namespace {

// Not recursive: a thread holding a Lock that calls noteOutput, noteInput or endAtOnce would wait
// for itself.
SRWLOCK consoleLock = SRWLOCK_INIT;
HANDLE restoreOutput = INVALID_HANDLE_VALUE;
DWORD restoreCursorSize = 25;
HANDLE restoreInput = INVALID_HANDLE_VALUE;
DWORD restoreInputMode = 0;
COORD restoreCursor{0, 0};
std::atomic<bool> shellRunning{false};

BOOL WINAPI onControl(DWORD event) {
  const int status = statusOfEvent(event);
  // FALSE passes the event on to the next handler.
  if (status == 0) return FALSE;
  // While the shell runs, Ctrl-C and Ctrl-Break count as handled and this process lives on; a
  // close, logoff or shutdown (129) still ends it.
  if (status == 130 && shellRunning) return TRUE;
  // Must come first, as endAtOnce does not return.
  record_emergency::endByEvent(event);
  endAtOnce(status);
}

}  // namespace

void endAtOnce(int status, std::string_view errorLine) {
  AcquireSRWLockExclusive(&consoleLock);  // kept: nothing draws after the restore
  if (restoreOutput != INVALID_HANDLE_VALUE) {
    const CONSOLE_CURSOR_INFO shown{restoreCursorSize, TRUE};
    SetConsoleCursorPosition(restoreOutput, restoreCursor);
    SetConsoleCursorInfo(restoreOutput, &shown);
  }
  if (restoreInput != INVALID_HANDLE_VALUE) SetConsoleMode(restoreInput, restoreInputMode);
  if (!errorLine.empty()) {
    DWORD written = 0;  // nowhere left to report a failed report
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), errorLine.data(),
              static_cast<DWORD>(errorLine.size()), &written, nullptr);
  }
  ExitProcess(static_cast<UINT>(status));
}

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

void install() {
  SetConsoleCtrlHandler(onControl, TRUE);
}

void noteOutput(HANDLE output, DWORD cursorSize) {
  Lock hold;
  restoreOutput = output;
  restoreCursorSize = cursorSize;
}

void noteInput(HANDLE input, DWORD mode) {
  Lock hold;
  restoreInput = input;
  restoreInputMode = mode;
}

void noteCursor(COORD position) {
  restoreCursor = position;  // called under Lock by the renderer
}

void setShellRunning(bool running) {
  shellRunning = running;
}

Lock::Lock() {
  AcquireSRWLockExclusive(&consoleLock);
}

Lock::~Lock() {
  ReleaseSRWLockExclusive(&consoleLock);
}

}  // namespace tav49::console_control
