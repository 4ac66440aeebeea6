/*
 * Copies the program's arguments into strings, and ends the program as a trap when memory has run
 * out, handing the caller's views straight on.
 */
#include "host/platform.h"
#include "host/posix_ending.h"
#include "record/record_schema.h"

namespace tav49 {

std::vector<std::string> processArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void endWithoutMemory(int status, std::string_view errorLine, std::string_view causeJson) {
  ending::endNow({.status = status,
                  .ending = record_schema::ending::kTrap,
                  .causeJson = causeJson,
                  .errorLine = errorLine});
}

}  // namespace tav49
