/*
 * Holds two sets of terminal modes, those save found and a raw set derived from them, and switches
 * between the two. Until save succeeds modeFd is -1 and no switch does anything.
 */
#include "host/terminal_modes.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace tav49::terminal_modes {
namespace {

int modeFd = -1;
termios original;
termios raw;
volatile sig_atomic_t wantRaw = 0;

void apply(const termios& modes) {
  // TCSANOW: keys typed ahead stay queued for the passes.
  if (modeFd >= 0) tcsetattr(modeFd, TCSANOW, &modes);
}

}  // namespace

void save(int fd) {
  if (tcgetattr(fd, &original) != 0) return;
  raw = original;
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK);
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  // Keeps Ctrl-C and Ctrl-Z arriving as signals while raw.
  raw.c_lflag |= ISIG;
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  modeFd = fd;
}

void enterRaw() {
  wantRaw = 1;
  apply(raw);
}

void leaveRaw() {
  wantRaw = 0;
  apply(original);
}

void suspend() {
  // wantRaw is left as it was, so resume knows whether to go back to raw.
  apply(original);
}

void resume() {
  if (wantRaw) apply(raw);
}

bool isTerminal() {
  return modeFd >= 0;
}

}  // namespace tav49::terminal_modes
