#include "host/posix_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/posix_record_host.h"
#include "host/posix_terminal_modes.h"

namespace tav49::signals {
namespace {

constexpr int kRestoreSize = 64;

// Where the emergency bytes go. A regular file takes them on outputFd itself; anything
// else (a terminal, a pipe) may not take them at once, and a handler must never wait, so
// they go through a description of its own opened without blocking, never by setting
// O_NONBLOCK on the one shared with the parent. Opened in the handler, not kept open: a
// descriptor held for the rare ending would be one fewer for the test files.
enum class RestoreTarget { kNone, kOutputFd, kReopened };
RestoreTarget target = RestoreTarget::kNone;
int outputFd = 1;
char reopenPath[32];

// Two buffers, so a handler never reads one that is being written.
char restore[2][kRestoreSize];
volatile sig_atomic_t restoreLength[2] = {0, 0};
volatile sig_atomic_t current = 0;
volatile sig_atomic_t repaint = 0;

sigset_t changed;

// Signals whose default ends the process, beside the four the terminal sends.
constexpr int kOtherEndingSignals[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGPROF, SIGVTALRM, SIGXCPU, SIGSYS,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Written once, or not at all when the other side cannot take them now.
void writeRestoreBytes() {
  const int index = current;
  if (restoreLength[index] == 0 || target == RestoreTarget::kNone) return;
  const int fd = target == RestoreTarget::kOutputFd
                     ? outputFd
                     : open(reopenPath, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  ssize_t ignored = write(fd, restore[index], restoreLength[index]);
  (void)ignored;  // the terminal may be gone or stalled: nothing more can be done for it
  if (target == RestoreTarget::kReopened) close(fd);
}

void onEndingSignal(int sig) {
  record_emergency::endBySignal(sig);
  endAtOnce(128 + sig);
}

void handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
  sigaddset(&changed, sig);
}

bool atDefault(int sig) {
  struct sigaction old {};
  return sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) &&
         old.sa_handler == SIG_DFL;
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

void chooseRestoreTarget(int outFd) {
  outputFd = outFd;
  struct stat info {};
  if (fstat(outFd, &info) != 0) {
    target = RestoreTarget::kNone;
  } else if (S_ISREG(info.st_mode)) {
    target = RestoreTarget::kOutputFd;
  } else {
    snprintf(reopenPath, sizeof reopenPath, "/proc/self/fd/%d", outFd);
    target = RestoreTarget::kReopened;
  }
}

}  // namespace

void install(int outFd) {
  chooseRestoreTarget(outFd);
  sigemptyset(&changed);
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) handle(sig, onEndingSignal);
  // One the parent set aside on purpose (ignored, or caught by a profiler) stays so.
  for (int sig : kOtherEndingSignals) {
    if (atDefault(sig)) handle(sig, onEndingSignal);
  }
  handle(SIGTSTP, onStop);
  handle(SIGCONT, onContinue);
  handle(SIGWINCH, onResize);
  handle(SIGPIPE, SIG_IGN);
  handle(SIGXFSZ, SIG_IGN);
  sigprocmask(SIG_UNBLOCK, &changed, nullptr);
}

sigset_t changedSignals() {
  return changed;
}

void setRestoreBytes(std::string_view bytes) {
  const int next = 1 - current;
  const auto length = std::min<std::size_t>(bytes.size(), kRestoreSize);
  if (length > 0) memcpy(restore[next], bytes.data(), length);
  restoreLength[next] = static_cast<sig_atomic_t>(length);
  current = next;
}

bool takeRepaint() {
  if (!repaint) return false;
  repaint = 0;
  return true;
}

void endAtOnce(int status, std::string_view errorLine) {
  // Nothing may interrupt the ending, and a terminal mode change from the background must
  // not stop it (SIGTTOU blocked lets it through).
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  writeRestoreBytes();
  terminal_modes::suspend();
  if (!errorLine.empty()) {
    ssize_t ignored = write(STDERR_FILENO, errorLine.data(), errorLine.size());
    (void)ignored;  // nowhere left to report a failed report
  }
  _exit(status);
}

void ignoreInterrupts(bool ignore) {
  for (int sig : {SIGINT, SIGQUIT}) handle(sig, ignore ? SIG_IGN : onEndingSignal);
}

}  // namespace tav49::signals
