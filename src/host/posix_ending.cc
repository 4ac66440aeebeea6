#include "host/posix_ending.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "base/failure.h"
#include "record/pending_start_line.h"
#include "record/record_lines.h"

namespace tav49::ending {
namespace {

// Every signal whose default would end the program, by its name in the end line. The four
// the terminal sends are always caught; one the parent set aside on purpose (ignored, or
// caught by a profiler) stays so. A fault is the program's own: it dies of it after the
// restore, so that a core dump is still made.
struct EndingSignal {
  int number;
  const char* json;
  bool always = false;
  bool fault = false;
};
constexpr EndingSignal kSignals[] = {
    {SIGHUP, "\"SIGHUP\"", true},
    {SIGINT, "\"SIGINT\"", true},
    {SIGQUIT, "\"SIGQUIT\"", true},
    {SIGTERM, "\"SIGTERM\"", true},
    {SIGUSR1, "\"SIGUSR1\""},
    {SIGUSR2, "\"SIGUSR2\""},
    {SIGALRM, "\"SIGALRM\""},
    {SIGVTALRM, "\"SIGVTALRM\""},
    {SIGPROF, "\"SIGPROF\""},
    {SIGXCPU, "\"SIGXCPU\""},
    {SIGSYS, "\"SIGSYS\""},
    {SIGIO, "\"SIGIO\""},
#ifdef SIGPWR
    {SIGPWR, "\"SIGPWR\""},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "\"SIGSTKFLT\""},
#endif
    {SIGSEGV, "\"SIGSEGV\"", false, true},
    {SIGBUS, "\"SIGBUS\"", false, true},
    {SIGFPE, "\"SIGFPE\"", false, true},
    {SIGILL, "\"SIGILL\"", false, true},
    {SIGABRT, "\"SIGABRT\"", false, true},
};

// The status of the first ending at once; 0 until one has begun.
std::atomic<int> endingStatus{0};
static_assert(std::atomic<int>::is_always_lock_free);

sigset_t endingSet = [] {
  sigset_t set;
  sigemptyset(&set);
  for (const EndingSignal& sig : kSignals) sigaddset(&set, sig.number);
  return set;
}();

// ---- the bytes that give the cursor back

constexpr std::size_t kRestoreSize = 64;

// Where they go. A regular file takes them on outputFd itself; anything else (a terminal,
// a pipe) may not take them at once, and an ending must never wait, so they go through a
// description of its own opened without blocking, never by setting O_NONBLOCK on the one
// shared with the parent. Opened at the ending, not kept open: a descriptor held for the
// rare ending would be one fewer for the test files.
enum class RestoreTarget { kNone, kOutputFd, kReopened };
RestoreTarget target = RestoreTarget::kNone;
int outputFd = 1;
char reopenPath[32];

// Two buffers, so an ending never reads one that is being written; the index is published
// after the copy (release), and an ending reads it before the bytes (acquire).
char restore[2][kRestoreSize];
std::size_t restoreLength[2] = {0, 0};
std::atomic<int> current{0};

// Written once, or not at all when the other side cannot take them now.
void writeRestoreBytes() {
  const int index = current.load(std::memory_order_acquire);
  if (restoreLength[index] == 0 || target == RestoreTarget::kNone) return;
  const int fd = target == RestoreTarget::kOutputFd
                     ? outputFd
                     : open(reopenPath, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  ssize_t ignored = write(fd, restore[index], restoreLength[index]);
  (void)ignored;  // the terminal may be gone or stalled: nothing more can be done for it
  if (target == RestoreTarget::kReopened) close(fd);
}

void chooseRestoreTarget(int outFd) {
  outputFd = outFd;
  struct stat info {};
  if (fstat(outFd, &info) != 0) {
    target = RestoreTarget::kNone;
  } else if (S_ISREG(info.st_mode)) {
    target = RestoreTarget::kOutputFd;
  } else {
    // Made by hand: formatted printing would be the only one before the first pass, and
    // its code and stack cost page faults at every start.
    constexpr char kPrefix[] = "/proc/self/fd/";
    memcpy(reopenPath, kPrefix, sizeof kPrefix - 1);
    char digits[12];
    int count = 0;
    for (unsigned value = static_cast<unsigned>(outFd); count == 0 || value != 0; value /= 10) {
      digits[count++] = static_cast<char>('0' + value % 10);
    }
    char* end = reopenPath + sizeof kPrefix - 1;
    while (count > 0) *end++ = digits[--count];
    *end = '\0';
    target = RestoreTarget::kReopened;
  }
}

// ---- the terminal modes

int modeFd = -1;
termios original;
termios raw;
volatile sig_atomic_t wantRaw = 0;

// TCSANOW: keys typed ahead stay queued for the passes, and the change never waits for
// output a stalled terminal will not take. False when the terminal refused the modes.
bool apply(const termios& modes) {
  return modeFd < 0 || tcsetattr(modeFd, TCSANOW, &modes) == 0;
}

// ---- the record's end line

constexpr int kUnarmed = 0;
constexpr int kArmed = 1;
constexpr int kEndClaimed = 2;  // written or being written: no second end line
std::atomic<int> recordState{kUnarmed};
std::atomic<std::uint64_t> passesCompleted{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
int recordFd = -1;
char workstation[FixedLine::kCapacity / 4];
std::size_t workstationLength = 0;
PendingStartLine pendingStart;  // until the run's own start line is written

// One line of an ending at once; a part that went in alone is cut back.
void writeWhole(std::string_view line) {
  const ssize_t written = write(recordFd, line.data(), line.size());
  if (written > 0 && static_cast<std::size_t>(written) < line.size()) {
    cutBackTornLine(recordFd, static_cast<std::size_t>(written));
  }
}

void writeEndLine(const Cause& cause) {
  int expected = kArmed;
  if (!recordState.compare_exchange_strong(expected, kEndClaimed)) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  FixedLine line;
  appendEndLine(line, std::string_view(workstation, workstationLength),
                {now.tv_sec, static_cast<std::int32_t>(now.tv_nsec / 1000)}, cause.ending,
                cause.status, passesCompleted.load(std::memory_order_relaxed), cause.causeJson);
  if (line.overflowed()) return;
  if (pendingStart.held()) {
    writeWhole(pendingStart.timedAt({now.tv_sec, static_cast<std::int32_t>(now.tv_nsec / 1000)}));
  }
  writeWhole(line.view());
}

// ---- the handlers

// A fault's ending runs on a stack of its own: a stack that overflowed has no room left.
alignas(16) char faultStack[64 * 1024];

void onEndingSignal(int sig) {
  endNow(bySignal(sig));
}

// Every handler runs with every ending signal held, so that a second one cannot cut into
// the first one's ending.
struct sigaction actionFor(const EndingSignal& sig) {
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  action.sa_mask = endingSet;
  // A fault inside the ending itself is not caught again.
  action.sa_flags = SA_RESTART | (sig.fault ? SA_RESETHAND | SA_ONSTACK : 0);
  return action;
}

bool atDefault(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

}  // namespace

Cause bySignal(int sig) {
  for (const EndingSignal& known : kSignals) {
    if (known.number == sig) {
      return {.status = 128 + sig,
              .ending = record_schema::ending::kSignal,
              .causeJson = known.json,
              .fault = known.fault ? sig : 0};
    }
  }
  return {.status = 128 + sig, .ending = record_schema::ending::kSignal, .causeJson = "null"};
}

Cause terminalGone() {
  return {.status = 128 + SIGHUP,
          .ending = record_schema::ending::kTerminal,
          .causeJson = "\"terminal gone\""};
}

void endNow(const Cause& cause) {
  // Nothing may interrupt the ending, and a terminal mode change from the background must
  // not stop it (SIGTTOU held lets it through).
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  int status = 0;
  const bool first = endingStatus.compare_exchange_strong(status, cause.status);
  if (first) {
    status = cause.status;
    const int savedErrno = errno;
    writeEndLine(cause);
    errno = savedErrno;
  }
  writeRestoreBytes();
  (void)apply(original);
  if (first && !cause.errorLine.empty()) {
    ssize_t ignored = write(STDERR_FILENO, cause.errorLine.data(), cause.errorLine.size());
    (void)ignored;  // nowhere left to report a failed report
  }
  if (first && cause.fault != 0) {
    // Dies of the fault as if nothing had caught it.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(cause.fault, &byDefault, nullptr);
    raise(cause.fault);
    sigset_t fault;
    sigemptyset(&fault);
    sigaddset(&fault, cause.fault);
    sigprocmask(SIG_UNBLOCK, &fault, nullptr);
  }
  _exit(status);
}

void install(int outFd, sigset_t& changed) {
  chooseRestoreTarget(outFd);
  // One a runtime set up before (a sanitizer's) is kept.
  stack_t own{};
  own.ss_sp = faultStack;
  own.ss_size = sizeof faultStack;
  stack_t old{};
  if (sigaltstack(&own, &old) == 0 && !(old.ss_flags & SS_DISABLE)) sigaltstack(&old, nullptr);
  for (const EndingSignal& sig : kSignals) {
    const struct sigaction action = actionFor(sig);
    if (sig.always) {
      sigaction(sig.number, &action, nullptr);
    } else {
      // Set, and put back at once when the parent had it otherwise: one call in the
      // usual case. The caller holds the signals meanwhile.
      struct sigaction old {};
      if (sigaction(sig.number, &action, &old) != 0) continue;
      if (!atDefault(old)) {
        sigaction(sig.number, &old, nullptr);
        continue;
      }
    }
    sigaddset(&changed, sig.number);
  }
}

void ignoreInterrupts(bool ignore) {
  for (const EndingSignal& sig : kSignals) {
    if (sig.number != SIGINT && sig.number != SIGQUIT) continue;
    struct sigaction action = actionFor(sig);
    if (ignore) action.sa_handler = SIG_IGN;
    sigaction(sig.number, &action, nullptr);
  }
}

const sigset_t& endingSignals() {
  return endingSet;
}

void setRestoreBytes(std::string_view bytes) {
  const int next = 1 - current.load(std::memory_order_relaxed);
  const auto length = std::min(bytes.size(), kRestoreSize);
  if (length > 0) memcpy(restore[next], bytes.data(), length);
  restoreLength[next] = length;
  current.store(next, std::memory_order_release);
}

void saveModes(int fd) {
  if (tcgetattr(fd, &original) != 0) return;
  raw = original;
  // No flow control: with IXON a Ctrl-S would hold the pass's one screen write in the
  // kernel, and with it the pass and the load, until a Ctrl-Q, on a screen that looks
  // well. Keys come as typed: CR and NL not turned into each other nor dropped, a break
  // not turned into SIGINT, the eighth bit (UTF-8) kept, no parity check.
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK);
  // No echo onto the panel, no line editing: every byte can be read at once, and Ctrl-V
  // and Ctrl-O are keys like others.
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  // ISIG stays: Ctrl-C, Ctrl-\ and Ctrl-Z are SIGINT, SIGQUIT and SIGTSTP, which end or
  // stop the run with the terminal given back however busy the file work keeps it.
  raw.c_lflag |= ISIG;
  raw.c_cflag |= CS8;
  // c_oflag stays as it was, OPOST on: the renderer places the cursor itself and sends no
  // line end, so output processing changes none of its bytes, and anything else written
  // while raw (a sanitizer's report) still has its lines start in column 1.
  // VMIN and VTIME 0: a read answers at once with what is there, so the poll never waits.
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

void giveTerminalBack() {
  writeRestoreBytes();
  (void)apply(original);
}

void takeTerminalBack() {
  if (wantRaw) (void)apply(raw);
}

void prepareRecord(int fd, std::string_view workstationJson, std::string_view startLine) {
  recordState = kUnarmed;
  if (workstationJson.size() > sizeof workstation) return;  // no name is that long
  pendingStart.hold(startLine);
  memcpy(workstation, workstationJson.data(), workstationJson.size());
  workstationLength = workstationJson.size();
  recordFd = fd;
}

void armRecord() {
  if (recordFd >= 0) recordState = kArmed;
}

void dropPendingStartLine() {
  pendingStart.drop();
}

std::atomic<std::uint64_t>& passesCompletedCounter() {
  return passesCompleted;
}

bool recordArmed() {
  return recordState == kArmed;
}

bool claimEndLine() {
  return recordState.exchange(kEndClaimed) != kEndClaimed;
}

void cutBackTornLine(int fd, std::size_t written) {
  // The file must still end where this write ended: then the part is this writer's own
  // and nothing came after it.
  struct stat info {};
  const off_t end = lseek(fd, 0, SEEK_CUR);
  const auto part = static_cast<off_t>(written);
  if (end >= part && fstat(fd, &info) == 0 && info.st_size == end) {
    ssize_t ignored = ftruncate(fd, end - part);
    (void)ignored;  // the record keeps the part: a reader skips a torn line
  }
}

SignalsHeld::SignalsHeld() {
  sigprocmask(SIG_BLOCK, &endingSet, &previous_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace tav49::ending
