// Standard input, output and error as the program finds them. POSIX and Windows each
// implement these (posix_standard_streams.cc, windows_standard_streams.cc).
#pragma once

#include <optional>
#include <string_view>

#include "base/failure.h"

namespace tav49 {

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
