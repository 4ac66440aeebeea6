/*
 * Joins the terminal, the keyboard and the test files into one host. Names other than ".." are
 * checked against the stored command tail before they reach the file system, and the file phases
 * leave their readings in the clock set by timeFileWork. Raw mode begins at construction, is
 * suspended around the shell and ends with the program, after the last screen has been drawn.
 */
#include "host/posix_host.h"

#include <errno.h>
#include <unistd.h>

#include <span>

#include "base/failure.h"
#include "host/posix_ending.h"
#include "host/posix_monotonic.h"
#include "host/posix_shell.h"
#include "host/posix_signals.h"
#include "host/wall_clock.h"
#include "names/file_names.h"

namespace tav49 {

PosixHost::PosixHost(CommandTail tail)
    : tail_(std::move(tail)), terminal_(STDOUT_FILENO, localeCharset()), keyboard_(STDIN_FILENO) {
  // Modes read after enterRaw would be the raw ones, so they are saved before it.
  ending::saveModes(STDIN_FILENO);
  signals::install(STDOUT_FILENO);
  ending::enterRaw();
}

const ClockReading& PosixHost::readClock() {
  return readWallClock();
}

void PosixHost::show(const TextConsole& console) {
  terminal_.show(console);
}

std::string PosixHost::pollKey() {
  return keyboard_.poll();
}

bool PosixHost::acceptsName(const std::string& name, const CommandTail& tail) {
  return acceptedName(usableName(name), name, tail);
}

void PosixHost::makeDirectory(const std::string& name) {
  refuseUnacceptedName(usableName(name), name, tail_, EINVAL, "make directory");
  createDirectory(fileSystemName(name));
}

void PosixHost::removeDirectoryIfEmpty(const std::string& name) {
  refuseUnacceptedName(usableName(name), name, tail_, EINVAL, "remove directory");
  removeEmptyDirectory(fileSystemName(name));
}

void PosixHost::changeDirectory(const std::string& path) {
  // The way back up is let through unchecked; any other path must pass the check that
  // makeDirectory makes.
  if (path != "..") refuseUnacceptedName(usableName(path), path, tail_, EINVAL, "enter directory");
  enterDirectory(fileSystemName(path));
}

std::string PosixHost::fileSystemFileName(const std::string& name) const {
  refuseUnacceptedName(usableName(name), name, tail_, EINVAL, "create");
  return fileSystemName(upperCased(name));
}

void PosixHost::openTestFiles(const TestFileNames& names) {
  readFileWorkClock(fileWorkClock_, FileWorkStep::kBegins, monotonicNanoseconds);
  // The lambda runs only for a number that has no name yet, so the name checks fall within the
  // first pass's open time and later passes skip them.
  files_.openTestFiles([&](int k) { return fileSystemFileName(names[k]); });
  readFileWorkClock(fileWorkClock_, FileWorkStep::kOpensDone, monotonicNanoseconds);
}

void PosixHost::writeTestLines() {
  files_.writeTestLines();
  readFileWorkClock(fileWorkClock_, FileWorkStep::kWritesDone, monotonicNanoseconds);
}

void PosixHost::closeTestFiles() {
  files_.closeTestFiles();
  readFileWorkClock(fileWorkClock_, FileWorkStep::kClosesDone, monotonicNanoseconds);
}

void PosixHost::deleteTestFiles() {
  // A number never opened has an empty name, which the system reports as ENOENT and deleteFiles
  // skips.
  deleteFiles(files_.fileSystemNames());
}

void PosixHost::runShell(const TextConsole& handedOver) {
  const std::string program = shellProgram();
  terminal_.showHandedOver(handedOver);
  ending::leaveRaw();
  // Runs whether the shell returns or throws a Failure, so the caller gets raw mode back either
  // way.
  const auto takeBack = [this] {
    terminal_.invalidate();  // the shell drew on the screen
    files_.checkKinds();     // and the operator may have put anything in their place
    ending::enterRaw();
  };
  try {
    runInteractive(program);
  } catch (const Failure&) {
    takeBack();
    throw;
  }
  takeBack();
}

void PosixHost::endProgram(const TextConsole& handedOver) {
  // Closed first, so that a screen that cannot be shown leaves no test file open.
  files_.closeAll();
  try {
    terminal_.showHandedOver(handedOver);
  } catch (const Failure&) {
    ending::leaveRaw();
    throw;
  }
  ending::leaveRaw();
}

}  // namespace tav49
