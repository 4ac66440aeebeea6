// Start-up: the argument checks, the error trap, the test directory, the first panel; then
// the test cycle. Every ending of the program comes back through runProgram.
#pragma once

#include <optional>
#include <string>

#include "host/host.h"
#include "screen/failure.h"
#include "screen/text_console.h"

namespace tav49 {

// Exit statuses.
inline constexpr int kStatusQuit = 0;
inline constexpr int kStatusTrap = 1;
inline constexpr int kStatusUsage = 2;

struct Outcome {
  int status;
  // A failure the trap did not take (it was not armed, or failed itself): the program
  // end reports it on one line.
  std::optional<Failure> unreported;
};

Outcome runProgram(Host& host, TextConsole& console, const std::string& commandTail);

}  // namespace tav49
