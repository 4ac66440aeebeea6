// Start-up: the argument checks, the error trap, the test directory, the first panel; then
// the pass cycle. The program's own endings (the quit, a refused name, a failure) come back
// through runProgram. The others end at once in the host (ending::endNow, on POSIX and on
// Windows), which gives the terminal back and ends the process: a
// killing signal or console event (the handlers), a terminal that went away (the
// keyboard's read or the screen's write), and memory running out (main).
#pragma once

#include <optional>
#include <string>

#include "app/exit_status.h"
#include "app/run_observers.h"
#include "base/failure.h"
#include "host/host.h"
#include "screen/text_console.h"

namespace tav49 {

struct Outcome {
  int status;
  // The failure that ended the run, shown by the trap screen or not: the program end
  // names its cause on one line of standard error, after the terminal is given back.
  std::optional<Failure> cause;
  // The run record could not take the end line of the trap: told on a line after the cause.
  std::optional<Failure> recordFailure = std::nullopt;
  // A refused name (the syntax or name-too-long ending) in words, for standard error where
  // the screen that says it is not seen.
  std::optional<std::string> refusal = std::nullopt;
};

// 1 to 6 characters: a name that neither the syntax screen nor the name-too-long screen
// refuses.
inline bool workstationNameFits(const std::string& name) {
  return !name.empty() && name.size() <= 6;
}

// The options act through their observers: the wait for the start, the end by count or
// time, and the run record.
Outcome runProgram(Host& host, TextConsole& console, const std::string& commandTail,
                   RunObservers& observers);

}  // namespace tav49
