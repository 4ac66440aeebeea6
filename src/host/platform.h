// What the programs' main() take from the system around the run, the same on POSIX and
// Windows: the arguments, the standard streams, the size of the screen, and the ending
// that makes no allocation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tav49 {

// The arguments as UTF-8, the program's name first, as the system passed them.
std::vector<std::string> processArguments(int argc, char** argv);

// A closed standard input or error is made harmless, so that no test file ever takes its
// place (and gets the keys read from it or the error line written into it). A closed
// standard output is a failure: there is no screen to show the run on.
void checkStandardStreams();

// The columns and rows standard output shows; 0x0 when it is no terminal or console, or
// reports no size.
struct ScreenSize {
  int columns = 0;
  int rows = 0;
};
ScreenSize outputScreenSize();

enum class Stream { kInput, kOutput, kError };
// Writes the text whole to output or error; a failure is ignored, as there is nowhere
// left to report it.
void writeText(Stream stream, std::string_view text);
// Writes the text whole; a failure throws, naming the stream ("write output").
void writeWhole(Stream stream, std::string_view text);
// Whether the stream is a terminal or console.
bool isScreen(Stream stream);
// A reader of standard output that has gone shows as a failed write, not as the end of
// the program (SIGPIPE on POSIX; nothing to do on Windows).
void writeFailuresOnBrokenPipe();

// Ends the program at once, screen and modes given back, the line on standard error:
// for when no allocation can be trusted.
[[noreturn]] void endWithoutMemory(int status, std::string_view errorLine);

}  // namespace tav49
