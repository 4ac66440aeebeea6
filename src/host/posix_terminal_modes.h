// The terminal modes of standard input: saved once, raw while the program runs, given
// back at every hand-over and ending. Every call but enterRaw is async-signal-safe and
// safe to repeat, so the signal handlers use the same place.
#pragma once

namespace tav49::terminal_modes {

// Saves the modes of fd when it is a terminal; later calls act on that terminal only.
void save(int fd);
// No echo, no line editing, no XON/XOFF, reads that never wait; Ctrl-C still signals.
// A terminal that refuses them (an orphaned background job gets EIO) is a failure: the
// keyboard would wait for whole lines.
void enterRaw();
// The modes as saved; the program stays out of raw mode until enterRaw.
void leaveRaw();
// The saved modes for a moment (stop, emergency exit); resume() puts raw back if wanted.
void suspend();
void resume();

}  // namespace tav49::terminal_modes
