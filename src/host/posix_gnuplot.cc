/*
 * Runs gnuplot as a child process and keeps its image only if the whole run succeeds. The program
 * goes to the child through a pipe, while the child writes its standard output straight into a
 * temporary file beside the target. The order matters: the pipe's write end is closed before the
 * wait, the image is judged only after the child has ended, and the rename comes last. Ending
 * signals are caught meanwhile through one global path buffer, so only one plot may run at a time.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "base/failure.h"
#include "host/gnuplot.h"

extern char** environ;

namespace tav49 {
namespace {

[[noreturn]] void failed(int error, const std::string& what, const std::string& name) {
  throw Failure(error, strerror(error), what + " " + name);
}

// The first absolute folder on PATH that holds an executable gnuplot; empty when none
// does. A relative entry (".", an empty one) would be looked up from the current folder,
// which may be the share the records come from.
std::string findGnuplot() {
  const char* path = getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The end itself is still visited, as an empty last entry: with "/usr/bin:" start goes 0, 9, 10,
  // and the entry at 9 is skipped as empty.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty() || folder.front() != '/') continue;
    const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + "gnuplot";
    struct stat status {};
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

// Everything is sent even when gnuplot stops reading early: its exit status tells why.
void sendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t count = write(fd, bytes.data() + sent, bytes.size() - sent);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return;  // EPIPE: gnuplot has gone; its status is the answer
    sent += static_cast<std::size_t>(count);
  }
}

// The image being made, removed when an ending signal comes while gnuplot draws it.
char pendingImage[4096];
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Keeps to async-signal-safe calls. The signal is blocked while its handler runs, so the raised
// one stays pending and ends the process by default on return.
extern "C" void removePendingImage(int sig) {
  unlink(pendingImage);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Fills the path before the first handler is installed, since a handler may run at once. The
// previous actions come back on every way out, exceptions included.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(const std::string& path) {
    if (path.size() >= sizeof pendingImage) return;  // no such path can be made anyway
    memcpy(pendingImage, path.c_str(), path.size() + 1);
    struct sigaction remove {};
    remove.sa_handler = removePendingImage;
    sigemptyset(&remove.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &remove, &previous_[i]);
    }
    armed_ = true;
  }
  ~RemovedOnSignal() {
    if (!armed_) return;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
  }
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

 private:
  struct sigaction previous_[std::size(kEndingSignals)]{};
  bool armed_ = false;
};

}  // namespace

void runGnuplot(const std::string& program, const std::string& outputPath) {
  std::string gnuplot = findGnuplot();
  if (gnuplot.empty()) {
    throw Failure(ENOENT, "gnuplot not found; install the Debian package gnuplot-nox",
                  "plot " + outputPath);
  }
  // mkostemp puts the real name into this string. Being in the target's own folder keeps the
  // rename within one file system.
  std::string temporary = outputPath + ".XXXXXX";
  const int image = mkostemp(temporary.data(), O_CLOEXEC);
  if (image < 0) failed(errno, "create", temporary);
  const RemovedOnSignal removed(temporary);
  // The mask can only be read by setting it, so it is put back at once. mkostemp gives 0600; with
  // a mask of 022 the image becomes 0644, like an ordinary new file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(image, 0666 & ~mask);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(image);
    unlink(temporary.c_str());
    failed(error, "pipe", "gnuplot");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates lose close-on-exec, the originals keep it: the child holds no write end of its
  // own pipe, which would keep it from seeing end of input.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, image, STDOUT_FILENO);
  char* argv[] = {gnuplot.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, gnuplot.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  // posix_spawn returns its error instead of setting errno.
  if (spawned != 0) {
    ::close(image);
    ::close(pipeFds[1]);
    unlink(temporary.c_str());
    failed(spawned, "start", gnuplot);
  }
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  // Ignored only after the spawn, because an ignored signal stays ignored across exec and gnuplot
  // would inherit it.
  sigaction(SIGPIPE, &ignore, &previous);
  sendAll(pipeFds[1], program);
  ::close(pipeFds[1]);
  sigaction(SIGPIPE, &previous, nullptr);

  int status = 0;
  // Without the retry an interrupted wait would leave status at 0, which reads as a successful
  // exit.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  struct stat drawn {};
  const bool empty = fstat(image, &drawn) != 0 || drawn.st_size == 0;
  ::close(image);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || empty) {
    unlink(temporary.c_str());
    throw Failure(EIO,
                  empty && WIFEXITED(status) && WEXITSTATUS(status) == 0
                      ? "gnuplot drew no image (" + gnuplot + ")"
                      : "gnuplot failed (see its messages above)",
                  "plot " + outputPath);
  }
  if (rename(temporary.c_str(), outputPath.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    failed(error, "rename", temporary);
  }
}

}  // namespace tav49
