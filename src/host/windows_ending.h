// The endings that cannot wait on Windows (Ctrl-C, Ctrl-Break, the console closing, the
// console gone, memory out), in one place: the console control events, what gives the
// console back (cursor, input modes, title), the record's armed end line, and endNow(), the one
// way out for all of them. The control handler runs on a thread of its own, so the
// renderer draws under ConsoleLock and the record host writes under RecordWriting; an
// ending waits for either at most a bounded time.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string_view>

#include "host/ending.h"

namespace tav49::ending {

// The exit status for a console control event: 130 for Ctrl-C and Ctrl-Break, 129 for
// the console closing or the session ending; 0 for an event that does not end the run.
int statusOfEvent(DWORD event);
// The ending of an event whose status is not 0.
Cause byEvent(DWORD event);
// The console's reader went away: as the console closing.
Cause consoleGone();

// Installs the control handler.
void install();
// While the shell runs, Ctrl-C and Ctrl-Break are the shell's (as system() leaves them).
void setShellRunning(bool running);

// What an ending restores: the screen buffer and its cursor size, the input and its modes.
void noteOutput(HANDLE output, DWORD cursorSize);
void noteInput(HANDLE input, DWORD mode);
// Where the cursor is shown at an ending, in the screen buffer's coordinates.
void noteCursor(COORD position);
// The console's title from before the run showed one of its own, and giving it back: at
// the hand-over, and at every ending at once. Both under ConsoleLock.
void noteOwnTitle(const wchar_t* title);
void giveTitleBack();

// Held while the console is written.
class ConsoleLock {
 public:
  ConsoleLock();
  ~ConsoleLock();
  ConsoleLock(const ConsoleLock&) = delete;
  ConsoleLock& operator=(const ConsoleLock&) = delete;
};

// The record's end line for an ending at once: prepared with the record's handle, the
// workstation name as JSON and the run's start line, which an ending writes before its end
// line, timed at that ending, until the run's own start line is in (dropPendingStartLine,
// called under RecordWriting).
void prepareRecord(HANDLE file, std::string_view workstationJson, std::string_view startLine);
void armRecord();
void dropPendingStartLine();
// The passes completed as the end line gives them, stored by the run record after each
// pass (relaxed: a plain store, read by the ending at once).
std::atomic<std::uint64_t>& passesCompletedCounter();
// Claims the end line for the program's own ending; false when an ending already has.
// endLineDone() once it is written or failed.
bool claimEndLine();
void endLineDone();
// The end line of an ending at once, when the record is armed and no end line is claimed:
// endNow's first step.
void writeEndLine(const Cause& cause);
// Gives the record's handle up at its closing: no ending writes to it after this. False
// when an ending is writing to it and did not finish within its bound: then it is left
// open, for the process ends with that ending.
bool releaseRecord();

// Held while the record host writes a line to the record, so that an ending never cuts
// one off. open() is false once an ending has written the end line: nothing follows it.
class RecordWriting {
 public:
  RecordWriting();
  ~RecordWriting();
  RecordWriting(const RecordWriting&) = delete;
  RecordWriting& operator=(const RecordWriting&) = delete;
  bool open() const;
};

}  // namespace tav49::ending
