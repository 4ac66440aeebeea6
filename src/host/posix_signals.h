// Signals: the ending signals and the program's own faults end it at once (posix_ending);
// TSTP gives the terminal back and stops; CONT and WINCH ask for a full repaint. The
// handlers only make async-signal-safe calls, and none of them waits for the terminal.
#pragma once

#include <signal.h>

namespace tav49::signals {

// Installs the handlers and unblocks the signals they catch (a parent may have left them
// blocked across exec); the cursor bytes of an ending go to outFd. SIGPIPE is ignored so
// that a terminal that went away shows as a write error, SIGXFSZ so that a file-size
// limit fails the write.
void install(int outFd);
// The signals whose disposition install() changed: a child starts with them at default.
sigset_t changedSignals();
// True once after each SIGCONT or SIGWINCH.
bool takeRepaint();

}  // namespace tav49::signals
