#include "host/posix_record_host.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "base/failure.h"
#include "record/pending_start_line.h"

namespace tav49 {
namespace {

// The state the emergency end line is made from.
constexpr int kUnarmed = 0;
constexpr int kArmed = 1;
constexpr int kEndWritten = 2;  // or being written: no second end line
std::atomic<int> emergencyState{kUnarmed};
std::atomic<std::uint64_t> emergencyPasses{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
int emergencyFd = -1;
char emergencyWorkstation[FixedLine::kCapacity / 4];
std::size_t emergencyWorkstationLength = 0;
PendingStartLine emergencyStartLine;  // until the run's own start line is written

UtcTime utcTimeOf(const timespec& now) {
  return {now.tv_sec, static_cast<std::int32_t>(now.tv_nsec / 1000)};
}

void writeEmergencyEnd(std::string_view ending, int status, std::string_view causeJson) {
  int expected = kArmed;
  if (!emergencyState.compare_exchange_strong(expected, kEndWritten)) return;
  const int savedErrno = errno;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  FixedLine line;
  appendEndLine(line, std::string_view(emergencyWorkstation, emergencyWorkstationLength),
                utcTimeOf(now), ending, status, emergencyPasses.load(std::memory_order_relaxed),
                causeJson);
  // The program ends now: there is no one left to tell of a failed write.
  if (emergencyStartLine.held()) {
    const std::string_view start = emergencyStartLine.timedAt(utcTimeOf(now));
    ssize_t ignored = write(emergencyFd, start.data(), start.size());
    (void)ignored;
  }
  if (!line.overflowed()) {
    ssize_t ignored = write(emergencyFd, line.view().data(), line.view().size());
    (void)ignored;
  }
  errno = savedErrno;
}

// The ending signals held back while the end line is written, so that one of them cannot
// end the program between taking the end and writing it.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

[[noreturn]] void fail(const std::string& operation) {
  const int number = errno;
  throw Failure(number, strerror(number), operation);
}

}  // namespace

PosixRecordHost::~PosixRecordHost() {
  emergencyState = kUnarmed;
  if (fd_ >= 0) close(fd_);
}

std::int64_t PosixRecordHost::monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

UtcTime PosixRecordHost::utcNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return utcTimeOf(now);
}

void PosixRecordHost::waitUntil(const StartAt& start) {
  time_t target = static_cast<time_t>(start.epochSeconds);
  if (!start.epoch) {
    // The next time the local clock shows it: today, or else tomorrow.
    const time_t now = time(nullptr);
    tm fields{};
    localtime_r(&now, &fields);
    fields.tm_hour = start.hour;
    fields.tm_min = start.minute;
    fields.tm_sec = start.second;
    fields.tm_isdst = -1;
    tm today = fields;
    target = mktime(&today);
    if (target < now) {
      ++fields.tm_mday;
      target = mktime(&fields);
    }
  }
  const timespec until{target, 0};
  int result;
  while ((result = clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr)) == EINTR) {
  }
  if (result != 0) {
    errno = result;
    fail("wait for the start time");
  }
}

std::string PosixRecordHost::nodeName() {
  utsname names{};
  if (uname(&names) != 0) fail("read the node name");
  return names.nodename;
}

std::int64_t PosixRecordHost::processId() {
  return getpid();
}

std::string PosixRecordHost::currentDirectory() {
  std::string path(256, '\0');
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) fail("read the current directory");
    path.resize(path.size() * 2);
  }
  path.resize(strlen(path.c_str()));
  return path;
}

void PosixRecordHost::openRecord(const std::string& path) {
  path_ = path;
  do {
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) fail("open " + path_);
}

void PosixRecordHost::appendLine(std::string_view line) {
  ssize_t written;
  do {
    written = write(fd_, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written >= 0 && static_cast<std::size_t>(written) == line.size()) return;
  if (written > 0) {
    // Part of the line went in: the disk is full. The part is cut off again while it is
    // still the end of the file (another writer may have appended since), so the record
    // never holds a torn line.
    struct stat info {};
    const off_t end = lseek(fd_, 0, SEEK_CUR);
    if (end >= written && fstat(fd_, &info) == 0 && info.st_size == end) {
      ssize_t ignored = ftruncate(fd_, end - written);
      (void)ignored;  // the failure below is what the run reports
    }
    errno = ENOSPC;
  }
  fail("write " + path_);
}

void PosixRecordHost::armEmergencyEnd(std::string_view workstationJson,
                                      std::string_view startLine) {
  if (workstationJson.size() > sizeof emergencyWorkstation) return;  // no name is that long
  emergencyStartLine.hold(startLine);
  memcpy(emergencyWorkstation, workstationJson.data(), workstationJson.size());
  emergencyWorkstationLength = workstationJson.size();
  emergencyFd = fd_;
  emergencyState = kArmed;
}

void PosixRecordHost::notePassesCompleted(std::uint64_t passes) {
  emergencyPasses.store(passes, std::memory_order_relaxed);
}

void PosixRecordHost::appendStartLine(std::string_view line) {
  const EndingSignalsHeld held;
  appendLine(line);
  emergencyStartLine.drop();
}

void PosixRecordHost::appendEndLine(std::string_view line) {
  const EndingSignalsHeld held;
  if (emergencyState.exchange(kEndWritten) == kEndWritten) return;
  appendLine(line);
}

namespace record_emergency {

void endBySignal(int sig) {
  // The signals that end the program by default, by name; any other by its number.
  static constexpr struct {
    int number;
    const char* json;
  } kNames[] = {
      {SIGHUP, "\"SIGHUP\""},   {SIGINT, "\"SIGINT\""},       {SIGQUIT, "\"SIGQUIT\""},
      {SIGTERM, "\"SIGTERM\""}, {SIGALRM, "\"SIGALRM\""},     {SIGUSR1, "\"SIGUSR1\""},
      {SIGUSR2, "\"SIGUSR2\""}, {SIGPIPE, "\"SIGPIPE\""},     {SIGXCPU, "\"SIGXCPU\""},
      {SIGXFSZ, "\"SIGXFSZ\""}, {SIGVTALRM, "\"SIGVTALRM\""}, {SIGPROF, "\"SIGPROF\""},
      {SIGIO, "\"SIGIO\""},     {SIGPWR, "\"SIGPWR\""},       {SIGSTKFLT, "\"SIGSTKFLT\""},
      {SIGSYS, "\"SIGSYS\""},
  };
  for (const auto& name : kNames) {
    if (name.number == sig) {
      writeEmergencyEnd("signal", 128 + sig, name.json);
      return;
    }
  }
  char text[24] = "\"signal ";
  char digits[20];
  char* const end = digits + sizeof digits;
  const char* first = putDecimal(end, static_cast<std::uint64_t>(sig));
  std::size_t length = 8;
  while (first < end) text[length++] = *first++;
  text[length++] = '"';
  writeEmergencyEnd("signal", 128 + sig, std::string_view(text, length));
}

void endByTerminalGone() {
  writeEmergencyEnd("terminal", 128 + SIGHUP, "\"terminal gone\"");
}

}  // namespace record_emergency

}  // namespace tav49
