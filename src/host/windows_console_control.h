// Ctrl-C, Ctrl-Break and the console closing: the program ends at once, the console given
// back (cursor shown where the console's cursor is, the input modes as they were), the
// test files left as they are. The handler runs on a thread of its own, so the renderer
// draws under lock() and the handler waits for a frame being drawn to be complete.
#pragma once

#include <windows.h>

#include <string_view>

namespace tav49::console_control {

// The exit status for a console control event: 130 for Ctrl-C and Ctrl-Break, 129 for
// the console closing or the session ending; 0 for an event that does not end the run.
int statusOfEvent(DWORD event);

void install();
// Ends the program as an event does: the console given back, the line on standard error
// when there is one, exit with the status. Allocates nothing. Not to be called while
// holding Lock.
[[noreturn]] void endAtOnce(int status, std::string_view errorLine = {});
// What an ending restores: the screen buffer and its cursor size, the input and its modes.
void noteOutput(HANDLE output, DWORD cursorSize);
void noteInput(HANDLE input, DWORD mode);
// Where the cursor is shown at an ending, in the screen buffer's coordinates.
void noteCursor(COORD position);
// While the shell runs, Ctrl-C and Ctrl-Break are the shell's (as system() leaves them).
void setShellRunning(bool running);

// Held while the console is written.
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

}  // namespace tav49::console_control
