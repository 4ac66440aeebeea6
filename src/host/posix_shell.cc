#include "host/posix_shell.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include "base/failure.h"
#include "host/posix_ending.h"
#include "host/posix_signals.h"

extern char** environ;

namespace tav49 {

std::string shellProgram() {
  for (const char* variable : {"COMSPEC", "SHELL"}) {
    const char* value = getenv(variable);
    if (value != nullptr && *value != '\0') return value;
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
  const int error = posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv, environ);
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
