#include "host/platform.h"
#include "host/posix_signals.h"

namespace tav49 {

std::vector<std::string> processArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void endWithoutMemory(int status, std::string_view errorLine) {
  signals::endAtOnce(status, errorLine);
}

}  // namespace tav49
