#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

}  // namespace

void runGnuplot(const std::string& program, const std::string& outputPath) {
  std::string temporary = outputPath + ".XXXXXX";
  const int image = mkostemp(temporary.data(), O_CLOEXEC);
  if (image < 0) failed(errno, "create", temporary);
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
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, image, STDOUT_FILENO);
  char name[] = "gnuplot";
  char* argv[] = {name, nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, name, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[0]);
  ::close(image);
  if (spawned != 0) {
    ::close(pipeFds[1]);
    unlink(temporary.c_str());
    if (spawned == ENOENT) {
      throw Failure(ENOENT, "gnuplot not found; install the Debian package gnuplot-nox",
                    "plot " + outputPath);
    }
    failed(spawned, "start", "gnuplot");
  }
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  sendAll(pipeFds[1], program);
  ::close(pipeFds[1]);
  sigaction(SIGPIPE, &previous, nullptr);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    unlink(temporary.c_str());
    throw Failure(EIO, "gnuplot failed (see its messages above)", "plot " + outputPath);
  }
  if (rename(temporary.c_str(), outputPath.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    failed(error, "rename", temporary);
  }
}

}  // namespace tav49
