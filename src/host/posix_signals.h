// Signals: INT, TERM, QUIT and HUP end the program at once (terminal given back, status
// 128 + signal), and so does every other signal whose default would kill it; TSTP gives
// the terminal back and stops; CONT and WINCH ask for a full repaint. The handlers only
// make async-signal-safe calls, and none of them waits for the terminal.
#pragma once

#include <signal.h>

#include <string_view>

namespace tav49::signals {

// Installs the handlers and unblocks the signals they catch (a parent may have left them
// blocked across exec); the emergency bytes go to outFd. SIGPIPE is ignored so that a
// terminal that went away shows as a write error, SIGXFSZ so that a file-size limit
// fails the write.
void install(int outFd);
// The signals whose disposition install() changed: a child starts with them at default.
sigset_t changedSignals();
// The bytes an emergency exit or a stop writes to put the cursor back (empty: none).
void setRestoreBytes(std::string_view bytes);
// True once after each SIGCONT or SIGWINCH.
bool takeRepaint();
// Ends the program at once as a signal ending does: emergency bytes, saved modes, the
// line on standard error when there is one, _exit. Never waits for the terminal.
[[noreturn]] void endAtOnce(int status, std::string_view errorLine = {});
// While a child runs: SIGINT and SIGQUIT ignored (as system(3) does), or handled again.
void ignoreInterrupts(bool ignore);

}  // namespace tav49::signals
