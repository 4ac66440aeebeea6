// The command shell on Windows: the program COMSPEC names by its full path, else cmd.exe
// from the system directory (never one found in the current directory, which is on the
// shared server: a COMSPEC of "cmd.exe" alone would be taken from there).
#pragma once

#include <string>

namespace tav49 {

// The interpreter the shell command runs, as the environment names it.
std::wstring shellProgram();

// Runs the program on this console and waits for it to end; its exit status is ignored.
// A program that cannot be started is a failure.
void runInteractive(const std::wstring& program);

}  // namespace tav49
