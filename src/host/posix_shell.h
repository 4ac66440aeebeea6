// The command shell: COMSPEC names it, else SHELL, else /bin/sh.
#pragma once

#include <string>

namespace tav49 {

// The interpreter the shell command runs, as the environment names it.
std::string shellProgram();

// Runs the program interactively and waits for it to end; its exit status is ignored.
// A program that cannot be started is a failure.
void runInteractive(const std::string& program);

}  // namespace tav49
