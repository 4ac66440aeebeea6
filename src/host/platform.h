// What main() takes from the system around the run, the same on POSIX and Windows: the
// host, the command tail, the size of the screen, and lines for standard output and error.
#pragma once

#include <string_view>

#include "host/command_tail.h"

#ifdef _WIN32
#include "host/windows_host.h"
#else
#include "host/posix_host.h"
#endif

namespace tav49 {

#ifdef _WIN32
using PlatformHost = WindowsHost;
#else
using PlatformHost = PosixHost;
#endif

// The workstation name as the system passed the arguments.
CommandTail processCommandTail(int argc, const char* const* argv);

// The columns and rows standard output shows; 0x0 when it is no terminal or console, or
// reports no size.
struct ScreenSize {
  int columns = 0;
  int rows = 0;
};
ScreenSize outputScreenSize();

enum class Stream { kOutput, kError };
// Writes the text whole; a failure is ignored, as there is nowhere left to report it.
void writeText(Stream stream, std::string_view text);

}  // namespace tav49
