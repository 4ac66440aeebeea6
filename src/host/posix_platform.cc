#include <sys/ioctl.h>
#include <unistd.h>

#include "host/platform.h"
#include "host/signals.h"

namespace tav49 {

std::vector<std::string> processArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

ScreenSize outputScreenSize() {
  winsize size{};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

void writeText(Stream stream, std::string_view text) {
  const int fd = stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  ssize_t ignored = write(fd, text.data(), text.size());
  (void)ignored;
}

bool isScreen(Stream stream) {
  return isatty(stream == Stream::kOutput ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

void endWithoutMemory(int status, std::string_view errorLine) {
  signals::endAtOnce(status, errorLine);
}

}  // namespace tav49
