#include "host/signals.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "host/terminal_modes.h"

namespace tav49::signals {
namespace {

constexpr int kRestoreSize = 64;

int outputFd = 1;
// Two buffers, so a handler never reads one that is being written.
char restore[2][kRestoreSize];
volatile sig_atomic_t restoreLength[2] = {0, 0};
volatile sig_atomic_t current = 0;
volatile sig_atomic_t repaint = 0;

void writeRestoreBytes() {
  const int index = current;
  ssize_t ignored = write(outputFd, restore[index], restoreLength[index]);
  (void)ignored;  // the terminal may be gone: nothing more can be done for it
}

void onEndingSignal(int sig) {
  endAtOnce(128 + sig);
}

void handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

void onStop(int) {
  const int savedErrno = errno;
  writeRestoreBytes();
  terminal_modes::suspend();
  handle(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  handle(SIGTSTP, onStop);
  // The kernel discards the stop of an orphaned process group (a session leader under
  // ssh or setsid): then no SIGCONT comes, and the run must take the terminal back itself.
  terminal_modes::resume();
  repaint = 1;
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  terminal_modes::resume();
  repaint = 1;
  errno = savedErrno;
}

void onResize(int) {
  repaint = 1;
}

}  // namespace

void install(int outFd) {
  outputFd = outFd;
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) handle(sig, onEndingSignal);
  handle(SIGTSTP, onStop);
  handle(SIGCONT, onContinue);
  handle(SIGWINCH, onResize);
  handle(SIGPIPE, SIG_IGN);
}

void setRestoreBytes(std::string_view bytes) {
  const int next = 1 - current;
  const auto length = std::min<std::size_t>(bytes.size(), kRestoreSize);
  memcpy(restore[next], bytes.data(), length);
  restoreLength[next] = static_cast<sig_atomic_t>(length);
  current = next;
}

bool takeRepaint() {
  if (!repaint) return false;
  repaint = 0;
  return true;
}

void endAtOnce(int status) {
  writeRestoreBytes();
  terminal_modes::suspend();
  _exit(status);
}

void ignoreInterrupts(bool ignore) {
  for (int sig : {SIGINT, SIGQUIT}) handle(sig, ignore ? SIG_IGN : onEndingSignal);
}

}  // namespace tav49::signals
