/*
 * Passes each host operation on to the screen, keyboard or file member, and orders the steps where
 * several are involved. Names are checked before they are mapped for the file system. The clock is
 * read as the test files' opening begins and after the opens, writes and closes. runShell lends
 * the console out and takes it back; endProgram gives it up for good.
 */
#include "host/windows_host.h"

#include <windows.h>

#include "base/failure.h"
#include "host/wall_clock.h"
#include "host/windows_ending.h"
#include "host/windows_monotonic.h"
#include "host/windows_names.h"
#include "host/windows_shell.h"
#include "host/windows_text.h"
#include "names/file_names.h"

namespace tav49 {

WindowsHost::WindowsHost(CommandTail tail) : tail_(std::move(tail)) {
  // The members are built before this body runs, so a console's input modes are already noted for
  // an ending when the handler goes in.
  ending::install();
}

const ClockReading& WindowsHost::readClock() {
  return readWallClock();
}

void WindowsHost::show(const TextConsole& console) {
  screen_.show(console);
}

// A resize seen here repaints the whole window at the next show.
std::string WindowsHost::pollKey() {
  std::string key = keyboard_.poll();
  // Asked after the poll, because the poll is what reads the resize event.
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
  readFileWorkClock(fileWorkClock_, FileWorkStep::kBegins, monotonic_);
  // A refused name fails from inside the callback, and the opens-done reading is then not taken.
  files_.openTestFiles([&](int k) { return fileSystemFileName(names[k]); });
  readFileWorkClock(fileWorkClock_, FileWorkStep::kOpensDone, monotonic_);
}

void WindowsHost::writeTestLines() {
  files_.writeTestLines();
  readFileWorkClock(fileWorkClock_, FileWorkStep::kWritesDone, monotonic_);
}

void WindowsHost::closeTestFiles() {
  files_.closeTestFiles();
  readFileWorkClock(fileWorkClock_, FileWorkStep::kClosesDone, monotonic_);
}

void WindowsHost::deleteTestFiles() {
  deleteFiles(files_.fileSystemNames());
}

void WindowsHost::runShell(const TextConsole& handedOver) {
  // Found first: a failure here leaves the console as it was, with nothing to take back.
  const std::wstring program = shellProgram();
  screen_.showHandedOver(handedOver);
  keyboard_.handOver();
  // From here the handler swallows Ctrl-C and Ctrl-Break (status 130), while the console closing
  // (129) still ends the program.
  ending::setShellRunning(true);
  try {
    runInteractive(program);
  } catch (const Failure&) {
    takeBackFromShell();
    throw;
  }
  takeBackFromShell();
}

// Runs on both ways out of the shell. The flag is cleared first, so Ctrl-C ends the program again
// even when a later step fails.
void WindowsHost::takeBackFromShell() {
  ending::setShellRunning(false);
  screen_.invalidate();  // the shell drew on the console
  files_.checkKinds();   // and the operator may have put anything in their place
  keyboard_.takeBack();
}

void WindowsHost::endProgram(const TextConsole& handedOver) {
  files_.closeAll();
  try {
    screen_.showHandedOver(handedOver);
  } catch (const Failure&) {
    // If this fails too, its failure replaces the screen's.
    keyboard_.handOver();
    throw;
  }
  keyboard_.handOver();
}

}  // namespace tav49
