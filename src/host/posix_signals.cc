#include "host/posix_signals.h"

#include <errno.h>
#include <signal.h>

#include "host/posix_ending.h"

namespace tav49::signals {
namespace {

volatile sig_atomic_t repaint = 0;
sigset_t changed;

void handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // An ending signal waits until the handler returns: the handler changes the terminal's
  // modes and the stop's disposition, and the ending, which restores the modes, then
  // runs on a settled state rather than between two of those steps.
  action.sa_mask = ending::endingSignals();
  // A resize or a continue resumes the call it interrupted instead of failing it with
  // EINTR; the program's own calls retry EINTR as well, but not every call is its own
  // (posix_spawn, the C library's). poll and the sleeps are not resumed: their callers
  // look again.
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
  sigaddset(&changed, sig);
}

void onStop(int) {
  const int savedErrno = errno;
  ending::giveTerminalBack();
  handle(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  handle(SIGTSTP, onStop);
  // The kernel discards the stop of an orphaned process group (a session leader under
  // ssh or setsid): then no SIGCONT comes, and the run must take the terminal back itself.
  ending::takeTerminalBack();
  repaint = 1;
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  ending::takeTerminalBack();
  repaint = 1;
  errno = savedErrno;
}

void onResize(int) {
  repaint = 1;
}

}  // namespace

void install(int outFd) {
  // Held while the handlers change, so that none lands on a disposition about to be put
  // back; a signal the parent left blocked and that stays as it was stays blocked.
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &ending::endingSignals(), &previous);
  sigemptyset(&changed);
  ending::install(outFd, changed);
  handle(SIGTSTP, onStop);
  handle(SIGCONT, onContinue);
  handle(SIGWINCH, onResize);
  handle(SIGPIPE, SIG_IGN);
  handle(SIGXFSZ, SIG_IGN);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&changed, sig) == 1) sigdelset(&previous, sig);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

sigset_t changedSignals() {
  return changed;
}

bool takeRepaint() {
  if (!repaint) return false;
  repaint = 0;
  return true;
}

}  // namespace tav49::signals
