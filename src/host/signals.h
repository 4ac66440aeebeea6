// Signals: INT, TERM, QUIT and HUP end the program at once (terminal given back, status
// 128 + signal); TSTP gives the terminal back and stops; CONT and WINCH ask for a full
// repaint. The handlers only make async-signal-safe calls.
#pragma once

#include <string_view>

namespace tav49::signals {

// Installs the handlers; the emergency bytes go to outFd. SIGPIPE is ignored so that a
// terminal that went away shows as a write error.
void install(int outFd);
// The bytes an emergency exit or a stop writes to put the cursor back (empty: none).
void setRestoreBytes(std::string_view bytes);
// True once after each SIGCONT or SIGWINCH.
bool takeRepaint();
// Ends the program at once as a signal ending does: emergency bytes, saved modes, _exit.
[[noreturn]] void endAtOnce(int status);
// While a child runs: SIGINT and SIGQUIT ignored (as system(3) does), or handled again.
void ignoreInterrupts(bool ignore);

}  // namespace tav49::signals
