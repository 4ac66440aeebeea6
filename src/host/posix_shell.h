// The command shell: COMSPEC names it, else SHELL, else /bin/sh. A name is taken as an
// absolute path, or as a bare name found in an absolute directory of PATH; any other
// (a relative path, a name found nowhere that way) is passed over for the next.
#pragma once

#include <string>

namespace tav49 {

// The interpreter the shell command runs, as the environment names it.
std::string shellProgram();

// Runs the program interactively and waits for it to end; its exit status is ignored.
// A program that cannot be started is a failure.
void runInteractive(const std::string& program);

}  // namespace tav49
