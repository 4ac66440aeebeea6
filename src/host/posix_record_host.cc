#include "host/posix_record_host.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include "base/failure.h"
#include "host/local_moment.h"
#include "host/posix_ending.h"
#include "host/posix_monotonic.h"

namespace tav49 {
namespace {

UtcTime utcTimeOf(const timespec& now) {
  return {now.tv_sec, static_cast<std::int32_t>(now.tv_nsec / 1000)};
}

[[noreturn]] void fail(const std::string& operation) {
  const int number = errno;
  throw Failure(number, strerror(number), operation);
}

}  // namespace

PosixRecordHost::~PosixRecordHost() {
  // Still armed, the run is on its way out through an exception (memory out), whose ending
  // writes the end line on this descriptor: it stays open for that.
  if (fd_ >= 0 && !ending::recordArmed()) close(fd_);
}

// The clock the pass host reads in the file work too.
std::int64_t PosixRecordHost::monotonicNanoseconds() {
  return tav49::monotonicNanoseconds();
}

UtcTime PosixRecordHost::utcNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return utcTimeOf(now);
}

void PosixRecordHost::waitUntil(const StartAt& start) {
  time_t target = static_cast<time_t>(start.epochSeconds);
  if (!start.epoch) {
    target = static_cast<time_t>(nextLocalMoment(
        time(nullptr), start.hour, start.minute, start.second, [](std::int64_t utc) {
          const auto moment = static_cast<time_t>(utc);
          tm fields{};
          localtime_r(&moment, &fields);
          return static_cast<std::int64_t>(fields.tm_gmtoff);
        }));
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
  // O_APPEND: every line goes to the end of the file as it is at that write, so the lines
  // of several runs appending to one file on this machine never overwrite each other.
  // Without waiting: a FIFO with no reader would hold the start for ever.
  do {
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0 && errno == ENXIO) throw Failure(ENXIO, "no reader on the FIFO", "open " + path_);
  if (fd_ < 0) fail("open " + path_);
  // A reader that falls behind is waited for, as a file on a slow server is.
  if (fcntl(fd_, F_SETFL, O_APPEND) != 0) {
    const int number = errno;
    close(fd_);
    fd_ = -1;
    errno = number;
    fail("open " + path_);
  }
}

// One write a line, never fsynced: a line a second must not add a disk flush to the pass
// it times (on a record kept on the share, a flush on the server under test), and a line
// in the page cache survives the end of the program, which is what the record has to
// outlive; only a crash of the machine itself loses its last lines.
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
    ending::cutBackTornLine(fd_, static_cast<std::size_t>(written));
    errno = ENOSPC;
  }
  fail("write " + path_);
}

void PosixRecordHost::armEmergencyEnd(std::string_view workstationJson,
                                      std::string_view startLine) {
  ending::prepareRecord(fd_, workstationJson, startLine);
  ending::armRecord();
}

std::atomic<std::uint64_t>& PosixRecordHost::passesCompletedCounter() {
  return ending::passesCompletedCounter();
}

// No ending signal can fall between the start line going in and the emergency end
// forgetting its own.
void PosixRecordHost::appendStartLine(std::string_view line) {
  const ending::SignalsHeld held;
  appendLine(line);
  ending::dropPendingStartLine();
}

// The ending signals are held from the claim to the end of the write, so that the end
// line is whole and the only one.
void PosixRecordHost::appendEndLine(std::string_view line) {
  const ending::SignalsHeld held;
  if (!ending::claimEndLine()) return;
  appendLine(line);
}

}  // namespace tav49
