// What the programs' main() take from the system, the same on POSIX and Windows (each
// implements these, posix_process.cc and windows_process.cc): the arguments, standard
// input, output and error as the program finds them, and the ending that makes no
// allocation.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "host/ending.h"
#include "record/record_schema.h"

namespace tav49 {

// The arguments as UTF-8, the program's name first, as the system passed them.
std::vector<std::string> processArguments(int argc, char** argv);

// Ends the program at once, screen and modes given back, the record's end line written
// as a trap's with causeJson, the line on standard error: for when no allocation can be
// trusted.
[[noreturn]] inline void endWithoutMemory(int status, std::string_view errorLine,
                                          std::string_view causeJson) {
  ending::endNow({.status = status,
                  .ending = record_schema::ending::kTrap,
                  .causeJson = causeJson,
                  .errorLine = errorLine});
}

// A closed standard input or error is made harmless (on POSIX put on /dev/null), so no
// test file ever takes its place (and gets the keys read from it or the error line written
// into it). A closed standard output is a failure: there is no screen to show the run on.
void checkStandardStreams();

// Says the text on standard output or standard error, as far as it is taken: a failed
// report has nowhere left to be reported.
void sayOnStandardOutput(std::string_view text);
void sayOnStandardError(std::string_view text);
bool standardOutputIsTerminal();
bool standardErrorIsTerminal();

// tav49-report's output, where a failure must not go unnoticed: the whole text, a short
// write taken up again; a failure throws, on standard output as "write output".
void writeAllToStandardOutput(std::string_view text);
void writeAllToStandardError(std::string_view text);
bool standardInputAndOutputAreTerminals();
// A reader gone from a pipe on standard output fails the next write instead of ending the
// program (SIGPIPE on POSIX; Windows fails the write already).
void ignoreBrokenPipe();
// The failure of writeAllToStandardOutput when its reader has gone (EPIPE; on Windows a
// pipe with no reader): no error worth a line, as for any Unix filter.
bool readerGone(const Failure& failure);

// The size a terminal or console reports; 0 where it reports none.
struct TerminalSize {
  int rows = 0;
  int columns = 0;
};
// The size of the terminal or console window on standard output, before the program takes
// it over; nothing when standard output is none, or its size cannot be read.
std::optional<TerminalSize> standardOutputSize();

}  // namespace tav49
