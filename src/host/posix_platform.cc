#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "host/platform.h"
#include "host/signals.h"
#include "screen/failure.h"

namespace tav49 {
namespace {

int fdOf(Stream stream) {
  switch (stream) {
    case Stream::kInput:
      return STDIN_FILENO;
    case Stream::kOutput:
      return STDOUT_FILENO;
    case Stream::kError:
      break;
  }
  return STDERR_FILENO;
}

}  // namespace

std::vector<std::string> processArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

ScreenSize outputScreenSize() {
  winsize size{};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

void writeText(Stream stream, std::string_view text) {
  ssize_t ignored = write(fdOf(stream), text.data(), text.size());
  (void)ignored;
}

void writeWhole(Stream stream, std::string_view text) {
  const int fd = fdOf(stream);
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t count = write(fd, text.data() + sent, text.size() - sent);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw Failure(errno, strerror(errno), stream == Stream::kOutput ? "write output" : "");
    }
    sent += static_cast<std::size_t>(count);
  }
}

void writeFailuresOnBrokenPipe() {
  signal(SIGPIPE, SIG_IGN);
}

bool isScreen(Stream stream) {
  return isatty(fdOf(stream)) == 1;
}

void endWithoutMemory(int status, std::string_view errorLine) {
  signals::endAtOnce(status, errorLine);
}

}  // namespace tav49
