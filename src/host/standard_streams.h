// Standard input, output and error as the program finds them.
#pragma once

namespace tav49 {

// A closed standard input or error is put on /dev/null, so no test file ever takes its
// number (and gets the keys read from it or the error line written into it). A closed
// standard output is a failure: there is no screen to show the run on.
void checkStandardStreams();

}  // namespace tav49
