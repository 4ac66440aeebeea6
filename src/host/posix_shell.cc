#include "host/posix_shell.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

#include "base/failure.h"
#include "host/posix_ending.h"
#include "host/posix_signals.h"

extern char** environ;

namespace tav49 {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// An absolute path as it is; a bare name from the absolute directories of PATH only; a
// relative path never: the current directory is the test directory on the share, where
// anyone may have put a file of that name. Empty when the name leads nowhere safe.
std::string absoluteProgram(const std::string& name) {
  if (name.starts_with('/')) return name;
  if (name.find('/') != std::string::npos) return {};
  const char* path = getenv("PATH");
  std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
  while (!directories.empty()) {
    const std::size_t colon = directories.find(':');
    const std::string_view directory = directories.substr(0, colon);
    directories.remove_prefix(colon == std::string_view::npos ? directories.size() : colon + 1);
    if (!directory.starts_with('/')) continue;
    std::string candidate(directory);
    if (!candidate.ends_with('/')) candidate += '/';
    candidate += name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return {};
}

}  // namespace

std::string shellProgram() {
  for (const char* variable : {"COMSPEC", "SHELL"}) {
    const char* value = getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string program = absoluteProgram(value);
    if (!program.empty()) return program;
  }
  return "/bin/sh";
}

void runInteractive(const std::string& program) {
  // The child starts with every signal at its default and none blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults = signals::changedSignals();
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ending::ignoreInterrupts(true);
  pid_t child;
  const int error = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (error == 0) {
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ending::ignoreInterrupts(false);
  if (error != 0) throw Failure(error, strerror(error), "run shell " + program);
}

}  // namespace tav49
