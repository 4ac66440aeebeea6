#include "host/windows_host.h"

#include <windows.h>

#include "base/failure.h"
#include "host/wall_clock.h"
#include "host/windows_ending.h"
#include "host/windows_names.h"
#include "host/windows_shell.h"
#include "host/windows_text.h"
#include "names/file_names.h"

namespace tav49 {

WindowsHost::WindowsHost(TextConsole& console, CommandTail tail)
    : console_(console), tail_(std::move(tail)) {
  ending::install();
}

std::string_view WindowsHost::clockText() {
  return readWallClockText();
}

ClockReading WindowsHost::readClock() {
  return readWallClock();
}

std::string_view WindowsHost::dateText() {
  return readWallDate();
}

void WindowsHost::showConsole() {
  screen_.show(console_);
}

// A resize seen here repaints the whole window at the next showConsole.
std::string WindowsHost::pollKey() {
  std::string key = keyboard_.poll();
  if (keyboard_.takeResize()) screen_.invalidate();
  return key;
}

bool WindowsHost::acceptsName(const std::string& name, const CommandTail& tail) {
  return acceptedName(windowsAcceptsWorkstationName(name), name, tail);
}

void WindowsHost::makeDirectory(const std::string& name) {
  refuseUnacceptedName(windowsAcceptsWorkstationName(name), name, tail_, ERROR_INVALID_NAME,
                       "make directory");
  createDirectory(windowsFileName(name));
}

void WindowsHost::removeDirectoryIfEmpty(const std::string& name) {
  refuseUnacceptedName(windowsAcceptsWorkstationName(name), name, tail_, ERROR_INVALID_NAME,
                       "remove directory");
  removeEmptyDirectory(windowsFileName(name));
}

void WindowsHost::changeDirectory(const std::string& path) {
  if (path == "..") {
    if (!SetCurrentDirectoryW(L"..")) failLastError("enter directory ..");
    return;
  }
  refuseUnacceptedName(windowsAcceptsName(path), path, tail_, ERROR_INVALID_NAME,
                       "enter directory");
  enterDirectory(windowsFileName(path));
}

WindowsFileName WindowsHost::fileSystemFileName(const std::string& name) const {
  refuseUnacceptedName(windowsAcceptsName(name), name, tail_, ERROR_INVALID_NAME, "create");
  return windowsFileName(upperCased(name));
}

void WindowsHost::openTestFiles(const TestFileNames& names) {
  files_.openTestFiles([&](int k) { return fileSystemFileName(names[k]); });
}

void WindowsHost::writeTestLines() {
  files_.writeTestLines();
}

void WindowsHost::closeTestFiles() {
  files_.closeTestFiles();
}

void WindowsHost::deleteTestFiles() {
  deleteFiles(files_.fileSystemNames());
}

void WindowsHost::runShell() {
  const std::wstring program = shellProgram();
  console_.handOver();
  screen_.showHandedOver(console_);
  keyboard_.handOver();
  ending::setShellRunning(true);
  try {
    runInteractive(program);
  } catch (const Failure&) {
    takeBackFromShell();
    throw;
  }
  takeBackFromShell();
}

void WindowsHost::takeBackFromShell() {
  ending::setShellRunning(false);
  console_.takeBack();
  screen_.invalidate();  // the shell drew on the console
  files_.checkKinds();   // and the operator may have put anything in their place
  keyboard_.takeBack();
}

void WindowsHost::endProgram() {
  files_.closeAll();
  console_.handOver();
  try {
    screen_.showHandedOver(console_);
  } catch (const Failure&) {
    keyboard_.handOver();
    throw;
  }
  keyboard_.handOver();
}

}  // namespace tav49
