// The arguments, the standard streams as the program finds them and the ending without
// memory, on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "base/failure.h"
#include "host/posix_ending.h"
#include "host/posix_terminal.h"
#include "host/process.h"

namespace tav49 {
namespace {

// Only EBADF means closed; an fcntl that fails for another reason counts as open.
bool isOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// open() takes the lowest free number, which is fd's while it is closed.
void putOnDevNull(int fd, int flags) {
  if (isOpen(fd)) return;
  const int opened = open("/dev/null", flags);
  // With 1 and 2 both closed, the open for 2 returns 1: dup2 copies it to 2 and 1 is closed again,
  // so checkStandardStreams still finds standard output closed.
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

// Tries one write and does not send the rest after a short one.
void say(int fd, std::string_view text) {
  ssize_t ignored = write(fd, text.data(), text.size());
  (void)ignored;  // nowhere left to report a failed report
}

void writeAll(int fd, std::string_view text, const char* operation) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t count = write(fd, text.data() + sent, text.size() - sent);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw Failure(errno, strerror(errno), operation);
    }
    // A short write moves the start on: if 4 of 10 bytes went out, the next write sends the 6 from
    // offset 4.
    sent += static_cast<std::size_t>(count);
  }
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

bool standardOutputIsTerminal() {
  return isatty(STDOUT_FILENO);
}

bool standardErrorIsTerminal() {
  return isatty(STDERR_FILENO);
}

void writeAllToStandardOutput(std::string_view text) {
  writeAll(STDOUT_FILENO, text, "write output");
}

void writeAllToStandardError(std::string_view text) {
  writeAll(STDERR_FILENO, text, "");
}

bool standardInputAndOutputAreTerminals() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void ignoreBrokenPipe() {
  // With the signal ignored, a write to a closed pipe fails with EPIPE, which writeAll throws and
  // readerGone can recognise.
  signal(SIGPIPE, SIG_IGN);
}

bool readerGone(const Failure& failure) {
  // The text must stay the same as the operation in writeAllToStandardOutput; standard error
  // passes an empty one, so its broken pipe does not match.
  return failure.number() == EPIPE && failure.operation() == "write output";
}

std::optional<TerminalSize> standardOutputSize() {
  if (!isatty(STDOUT_FILENO)) return std::nullopt;
  return reportedSize(STDOUT_FILENO);
}

std::vector<std::string> processArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace tav49
