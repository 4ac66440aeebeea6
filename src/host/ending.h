// The ending that cannot wait, the same on POSIX and Windows: what ended the program and
// what the record's end line says of it. Each system's ending (posix_ending,
// windows_ending) gives the terminal back, writes the armed end line and exits.
#pragma once

#include <string_view>

namespace tav49::ending {

struct Cause {
  int status;                    // the exit status
  std::string_view ending;       // the end line's "ending"
  std::string_view causeJson;    // the end line's "cause", a JSON value
  std::string_view errorLine{};  // the line on standard error; empty: none
  int fault = 0;  // POSIX: a fault signal, which the program dies of after the restore
};

// Gives the terminal back, writes the end line when the record is armed and no end line
// is written yet, the error line, and exits. The first ending decides the status and the
// end line; a later one changes neither.
[[noreturn]] void endNow(const Cause& cause);

}  // namespace tav49::ending
