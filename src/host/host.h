// The operations the program takes from its host, as start-up and the pass cycle use them.
// Texts are code page 437 bytes. Every operation reports failure by throwing Failure.
// PosixHost and WindowsHost are the real ones; the tests have a recording fake.
//
// The console model belongs to the program: the host only reads it. Only show draws:
// start-up and the cycle call it before the directory steps, the first open of a pass, the
// key poll and the quit's deletion, so that whatever the program has drawn is on the screen
// before the system is touched. No other call draws (runShell shows the console the
// program handed over as its own part).
#pragma once

#include <cstdint>
#include <string>

#include "base/file_work_clock.h"
#include "base/load_line.h"
#include "screen/text_console.h"

namespace tav49 {

// One reading of the realtime clock: the local time of day, the whole seconds since the
// epoch, which do not jump at midnight or at a daylight-saving change, and the local date,
// all of one moment (a date read apart from the time could be the day before 00:00:00).
struct ClockReading {
  std::string text;  // hh:mm:ss, local time
  std::int64_t epochSeconds = 0;
  std::string date;  // mm-dd-yyyy, local time
};

class Host {
 public:
  virtual ~Host() = default;

  // The clock, read afresh; the reading stays valid until the next one.
  virtual const ClockReading& readClock() = 0;
  // Brings the terminal to what the console holds: one write when it changed, none when not;
  // after a resize or a resume the whole screen.
  virtual void show(const TextConsole& console) = 0;
  // One key, as the bytes that make it up; empty when none is waiting. Never waits.
  virtual std::string pollKey() = 0;
  virtual void makeDirectory(const std::string& name) = 0;
  // Removes the directory if nothing is in it; one that holds anything stays as it is.
  virtual void removeDirectoryIfEmpty(const std::string& name) = 0;
  // Enters the directory, never through a symbolic link; ".." is the parent.
  virtual void changeDirectory(const std::string& path) = 0;
  // The pass's file work, one call a phase: a pass makes 210 file calls, and a call each
  // through this interface would cost more than the work around them.
  // Creates or empties test files 1 to kTestFileCount under names[1] to names[15] (a-z
  // uppercased) and keeps them open. The names are the same every pass: the host makes
  // each one's file-system name once, at its first open.
  virtual void openTestFiles(const TestFileNames& names) = 0;
  // The test line to every open test file, three times: line by line, files 1 to 15, each
  // line as its four writes (kTestLineWrites), each write one call.
  virtual void writeTestLines() = 0;
  // Closes test files 1 to kTestFileCount.
  virtual void closeTestFiles() = 0;
  // The clock the file work reads from now on (nullptr, as at first: none), the
  // monotonic clock of the record host, at the steps it asks for: kBegins just before the
  // first open, kOpensDone after the last open, kWritesDone after the last write,
  // kClosesDone just after the last close. The host reads it itself, so that a timed pass
  // makes no call of its own for it; the caller keeps the clock.
  virtual void timeFileWork(FileWorkClock* clock) = 0;
  // Deletes the test files under the names they were opened with, and nothing else.
  virtual void deleteTestFiles() = 0;
  // Shows the console, which the caller has handed over, in the terminal's own colours,
  // runs the command shell until it ends, and takes the terminal back; the caller takes
  // the console back, also when this fails.
  virtual void runShell(const TextConsole& handedOver) = 0;
};

}  // namespace tav49
