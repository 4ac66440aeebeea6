#include "host/posix_terminal.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/failure.h"
#include "host/posix_ending.h"
#include "host/posix_signals.h"

namespace tav49 {

PosixTerminal::PosixTerminal(int outFd, Charset charset) : fd_(outFd), charset_(charset) {
  out_.reserve(16384);
  restore_.reserve(64);
  readSize();
}

void PosixTerminal::show(const TextConsole& console) {
  if (!repaintIfAsked() && view_.cellsKnown && console.revision() == shownRevision_) return;
  if (broken_) return;
  composeFrame(console);
  send(console);
}

void PosixTerminal::showHandedOver(const TextConsole& console) {
  repaintIfAsked();
  if (broken_) return;
  composeFrame(console);
  resetColours(view_, out_);
  appendTitleRestore(title_, out_);
  send(console);
}

bool PosixTerminal::repaintIfAsked() {
  if (!signals::takeRepaint()) return false;
  readSize();
  view_.invalidate();
  return true;
}

void PosixTerminal::composeFrame(const TextConsole& console) {
  out_.clear();
  renderFrame(console, charset_, view_, out_);
  appendTitle(console.title(), charset_, title_, out_);
}

void PosixTerminal::send(const TextConsole& console) {
  shownRevision_ = console.revision();
  // A steady pass leaves the cursor where the pass before it did, and the title pushed
  // or not: the bytes stay.
  const int cursorAt = console.cursorHidden() ? console.row() * 256 + console.column() : 0;
  const int restoreFor = cursorAt * 2 + (title_.pushed ? 1 : 0);
  if (restoreFor != restoreFor_) {
    restore_.clear();
    if (cursorAt != 0) appendEmergencyRestore(console.row(), console.column(), restore_);
    if (title_.pushed) restore_ += kTitlePop;
    ending::setRestoreBytes(restore_);
    restoreFor_ = restoreFor;
  }
  if (!out_.empty()) writeAll();
}

void PosixTerminal::readSize() {
  view_.rows = kRows;
  view_.columns = kColumns;
  const std::optional<TerminalSize> size = reportedSize(fd_);
  if (size && size->rows > 0 && size->columns > 0) {
    view_.rows = size->rows;
    view_.columns = size->columns;
  }
}

void PosixTerminal::writeAll() {
  const char* data = out_.data();
  std::size_t left = out_.size();
  while (left > 0) {
    const ssize_t written = write(fd_, data, left);
    if (written >= 0) {
      data += written;
      left -= static_cast<std::size_t>(written);
    } else if (errno == EAGAIN) {
      pollfd ready{fd_, POLLOUT, 0};  // someone made the terminal non-blocking: wait for it
      poll(&ready, 1, -1);
    } else if (errno == EIO || errno == EPIPE) {
      ending::endNow(ending::terminalGone());  // the terminal has gone away
    } else if (errno != EINTR) {
      const int number = errno;
      broken_ = true;
      ending::setRestoreBytes({});
      throw Failure(number, strerror(number), "write the screen");
    }
  }
}

std::optional<TerminalSize> reportedSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return TerminalSize{size.ws_row, size.ws_col};
}

// The locale is the one the first of LC_ALL, LC_CTYPE and LANG that is set and not empty
// names. None, C or POSIX is the C locale the program already runs in, plain ASCII, known
// without loading anything; any other name is loaded, as only the system knows whether
// that locale is there and what its character set is.
Charset localeCharset() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = getenv(variable);
    if (name != nullptr && *name != '\0') break;
    name = nullptr;
  }
  if (name == nullptr || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0) {
    return Charset::kAscii;
  }
  setlocale(LC_CTYPE, "");
  return strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? Charset::kUtf8 : Charset::kAscii;
}

}  // namespace tav49
