#include "host/posix_terminal_modes.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "base/failure.h"

namespace tav49::terminal_modes {
namespace {

int modeFd = -1;
termios original;
termios raw;
volatile sig_atomic_t wantRaw = 0;

// TCSANOW: keys typed ahead stay queued for the passes, and the change never waits for
// output a stalled terminal will not take. False when the terminal refused the modes.
bool apply(const termios& modes) {
  return modeFd < 0 || tcsetattr(modeFd, TCSANOW, &modes) == 0;
}

}  // namespace

void save(int fd) {
  if (tcgetattr(fd, &original) != 0) return;
  raw = original;
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK);
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  modeFd = fd;
}

void enterRaw() {
  wantRaw = 1;
  if (!apply(raw)) {
    const int number = errno;
    wantRaw = 0;
    throw Failure(number, strerror(number), "set terminal modes");
  }
}

void leaveRaw() {
  wantRaw = 0;
  (void)apply(original);  // the terminal may be gone: the ending goes on
}

void suspend() {
  (void)apply(original);
}

void resume() {
  if (wantRaw) (void)apply(raw);
}

}  // namespace tav49::terminal_modes
