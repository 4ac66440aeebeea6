#include <sys/ioctl.h>
#include <unistd.h>

#include "host/platform.h"

namespace tav49 {

CommandTail processCommandTail(int argc, const char* const* argv) {
  return readCommandTail(argc, argv);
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

}  // namespace tav49
