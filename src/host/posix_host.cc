#include "host/posix_host.h"

#include <errno.h>
#include <unistd.h>

#include <span>

#include "base/failure.h"
#include "host/posix_ending.h"
#include "host/posix_shell.h"
#include "host/posix_signals.h"
#include "host/wall_clock.h"
#include "names/file_names.h"

namespace tav49 {

PosixHost::PosixHost(TextConsole& console, CommandTail tail)
    : console_(console),
      tail_(std::move(tail)),
      terminal_(STDOUT_FILENO, localeCharset()),
      keyboard_(STDIN_FILENO) {
  ending::saveModes(STDIN_FILENO);
  signals::install(STDOUT_FILENO);
  ending::enterRaw();
}

std::string_view PosixHost::clockText() {
  return readWallClockText();
}

ClockReading PosixHost::readClock() {
  return readWallClock();
}

std::string_view PosixHost::dateText() {
  return readWallDate();
}

void PosixHost::showConsole() {
  terminal_.show(console_);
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
  if (path != "..") refuseUnacceptedName(usableName(path), path, tail_, EINVAL, "enter directory");
  enterDirectory(fileSystemName(path));
}

std::string PosixHost::fileSystemFileName(const std::string& name) const {
  refuseUnacceptedName(usableName(name), name, tail_, EINVAL, "create");
  return fileSystemName(upperCased(name));
}

void PosixHost::openTestFiles(const TestFileNames& names) {
  files_.openTestFiles([&](int k) { return fileSystemFileName(names[k]); });
}

void PosixHost::writeTestLines() {
  files_.writeTestLines();
}

void PosixHost::closeTestFiles() {
  files_.closeTestFiles();
}

void PosixHost::deleteTestFiles() {
  deleteFiles(files_.fileSystemNames());
}

void PosixHost::runShell() {
  const std::string program = shellProgram();
  console_.handOver();
  terminal_.showHandedOver(console_);
  ending::leaveRaw();
  const auto takeBack = [this] {
    console_.takeBack();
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

void PosixHost::endProgram() {
  files_.closeAll();
  console_.handOver();
  try {
    terminal_.showHandedOver(console_);
  } catch (const Failure&) {
    ending::leaveRaw();
    throw;
  }
  ending::leaveRaw();
}

}  // namespace tav49
