// The endings that cannot wait (an ending signal, one of the program's own faults, the
// terminal gone, memory out), in one place: the ending signals, the bytes that give the
// cursor back, the terminal modes saved at the start, the record's armed end line, and
// endNow(), the one way out for all of them. Everything an ending calls is
// async-signal-safe and never waits for the terminal.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <string_view>

#include "host/ending.h"

namespace tav49::ending {

// An ending signal or a fault, by its number.
Cause bySignal(int sig);
// The terminal went away (a read or write found it hung up): as SIGHUP.
Cause terminalGone();

// Installs the handlers of the ending and fault signals; the cursor bytes go to outFd.
// Adds the signals whose disposition changed to changed.
void install(int outFd, sigset_t& changed);
// While a child runs, SIGINT and SIGQUIT are ignored (as system(3) does), or ending again.
void ignoreInterrupts(bool ignore);
// Every ending signal, for holding them back.
const sigset_t& endingSignals();

// The bytes that put the cursor back while the current frame is shown (empty: none).
void setRestoreBytes(std::string_view bytes);

// The modes of fd when it is a terminal, saved once; later calls act on that terminal.
void saveModes(int fd);
// No echo, no line editing, no XON/XOFF, reads that never wait; Ctrl-C still signals. A
// terminal that refuses them (an orphaned background job gets EIO) is a failure.
void enterRaw();
// The saved modes; the program stays out of raw mode until enterRaw. Safe to repeat.
void leaveRaw();
// The terminal given back for a moment (a stop), and taken again (raw if it was).
void giveTerminalBack();
void takeTerminalBack();

// The record's end line for an ending at once: prepared with the record's descriptor, the
// workstation name as JSON and the run's start line, which an ending writes before its end
// line, timed at that ending, until the run's own start line is in (dropPendingStartLine).
void prepareRecord(int fd, std::string_view workstationJson, std::string_view startLine);
void armRecord();
void dropPendingStartLine();
// The passes completed as the end line gives them, stored by the run record after each
// pass (relaxed: a plain store, read by the ending at once).
std::atomic<std::uint64_t>& passesCompletedCounter();
// True while the record is armed and its end line not claimed.
bool recordArmed();
// Claims the end line for the program's own ending; false when an ending already has.
// Called with the ending signals held.
bool claimEndLine();

// A write of a line to the record that went in only in part (a full disk): the part is
// cut off again while the file still ends where this write ended. Async-signal-safe.
void cutBackTornLine(int fd, std::size_t written);

// Holds every ending signal back while it lives.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tav49::ending
