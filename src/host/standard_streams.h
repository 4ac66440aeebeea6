// Standard input, output and error as the program finds them.
#pragma once

#include <string_view>

namespace tav49 {

// A closed standard input or error is put on /dev/null, so no test file ever takes its
// number (and gets the keys read from it or the error line written into it). A closed
// standard output is a failure: there is no screen to show the run on.
void checkStandardStreams();

// Says the text on standard output or standard error, as far as it is taken: a failed
// report has nowhere left to be reported.
void sayOnStandardOutput(std::string_view text);
void sayOnStandardError(std::string_view text);
bool standardErrorIsTerminal();

// tav49-report's output, where a failure must not go unnoticed: the whole text, a short
// write taken up again; a failure throws, on standard output as "write output".
void writeAllToStandardOutput(std::string_view text);
void writeAllToStandardError(std::string_view text);
bool standardInputAndOutputAreTerminals();
// A reader gone from a pipe on standard output fails the next write (EPIPE) instead of
// ending the program with SIGPIPE.
void ignoreBrokenPipe();

}  // namespace tav49
