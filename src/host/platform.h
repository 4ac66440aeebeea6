// What the programs' main() take from the system besides the standard streams, the same on
// POSIX and Windows: the arguments, and the ending that makes no allocation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tav49 {

// The arguments as UTF-8, the program's name first, as the system passed them.
std::vector<std::string> processArguments(int argc, char** argv);

// Ends the program at once, screen and modes given back, the record's end line written
// as a trap's with causeJson, the line on standard error: for when no allocation can be
// trusted.
[[noreturn]] void endWithoutMemory(int status, std::string_view errorLine,
                                   std::string_view causeJson);

}  // namespace tav49
