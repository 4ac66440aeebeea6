#include "host/posix_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix_ending.h"

namespace tav49 {

PosixKeyboard::PosixKeyboard(int fd) : fd_(fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    ended_ = true;  // no standard input at all: never a key
    return;
  }
  terminal_ = isatty(fd);
  mayBlock_ = !terminal_ && !S_ISREG(info.st_mode);
}

std::string PosixKeyboard::poll() {
  return queue_.poll([&] { return !ended_ && readWaiting(); });
}

void PosixKeyboard::waitForInput(int milliseconds) {
  pollfd ready{fd_, POLLIN, 0};
  ::poll(&ready, 1, milliseconds);
}

bool PosixKeyboard::readWaiting() {
  if (mayBlock_) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & (POLLIN | POLLHUP | POLLERR))) {
      return false;
    }
  }
  char bytes[4096];
  const ssize_t count = read(fd_, bytes, sizeof bytes);
  if (count > 0) {
    queue_.append(bytes, static_cast<std::size_t>(count));
    return true;
  }
  if (count == 0) {
    // A raw terminal answers 0 when no key waits; anything else has reached its end.
    if (!terminal_) ended_ = true;
  } else if (terminal_ && errno == EIO) {
    ending::endNow(ending::terminalGone());  // the terminal hung up
  } else if (errno != EAGAIN && errno != EINTR) {
    ended_ = true;
  }
  return false;
}

}  // namespace tav49
