// Start-up: the argument checks, the error trap, the test directory, the first panel; then
// the pass cycle. Every ending of the program comes back through runProgram.
#pragma once

#include <optional>
#include <string>

#include "base/failure.h"
#include "host/host.h"
#include "screen/text_console.h"

namespace tav49 {

// Exit statuses.
inline constexpr int kStatusQuit = 0;
inline constexpr int kStatusTrap = 1;
inline constexpr int kStatusFailure = 1;  // a failure the trap did not take
inline constexpr int kStatusUsage = 2;

struct Outcome {
  int status;
  // The failure that ended the run, shown by the trap screen or not: the program end
  // names its cause on one line of standard error, after the terminal is given back.
  std::optional<Failure> cause;
};

Outcome runProgram(Host& host, TextConsole& console, const std::string& commandTail);

}  // namespace tav49
