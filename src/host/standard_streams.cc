#include "host/standard_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "base/failure.h"

namespace tav49 {
namespace {

bool isOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// open() takes the lowest free number, which is fd's while it is closed.
void putOnDevNull(int fd, int flags) {
  if (isOpen(fd)) return;
  const int opened = open("/dev/null", flags);
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

void say(int fd, std::string_view text) {
  ssize_t ignored = write(fd, text.data(), text.size());
  (void)ignored;  // nowhere left to report a failed report
}

}  // namespace

void checkStandardStreams() {
  putOnDevNull(STDIN_FILENO, O_RDONLY);
  putOnDevNull(STDERR_FILENO, O_WRONLY);
  if (!isOpen(STDOUT_FILENO)) throw Failure(EBADF, strerror(EBADF), "write the screen");
}

void sayOnStandardOutput(std::string_view text) {
  say(STDOUT_FILENO, text);
}

void sayOnStandardError(std::string_view text) {
  say(STDERR_FILENO, text);
}

bool standardErrorIsTerminal() {
  return isatty(STDERR_FILENO);
}

}  // namespace tav49
