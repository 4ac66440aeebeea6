#include "host/windows_host.h"

#include <windows.h>

#include "host/file_names.h"
#include "host/wall_clock.h"
#include "host/windows_console_control.h"
#include "host/windows_names.h"
#include "host/windows_shell.h"
#include "host/windows_text.h"
#include "screen/failure.h"

namespace tav49 {
namespace {

[[noreturn]] void refuse(const std::string& operation) {
  throw Failure(ERROR_INVALID_NAME, "invalid name", operation);
}

}  // namespace

WindowsHost::WindowsHost(TextConsole& console, CommandTail tail)
    : console_(console), tail_(std::move(tail)) {
  console_control::install();
}

std::string WindowsHost::clockText() {
  return tav49::clockText();
}

std::string WindowsHost::dateText() {
  return tav49::dateText();
}

std::string WindowsHost::pollKey() {
  screen_.show(console_);
  std::string key = keyboard_.poll();
  if (keyboard_.takeResize()) screen_.invalidate();
  return key;
}

void WindowsHost::makeDirectory(const std::string& name) {
  screen_.show(console_);
  const std::string operation = "make directory " + hostName(name);
  if (!windowsAcceptsWorkstationName(name, kFiles) || (!tail_.valid && name == tail_.text)) {
    refuse(operation);
  }
  makeWindowsDirectory(windowsName(name), hostName(name));
}

void WindowsHost::changeDirectory(const std::string& path) {
  screen_.show(console_);
  if (path == "..") {
    if (!SetCurrentDirectoryW(L"..")) failLastError("change directory to ..");
    return;
  }
  if (!windowsAcceptsName(path) || (!tail_.valid && path == tail_.text)) {
    refuse("change directory to " + hostName(path));
  }
  enterWindowsDirectory(windowsName(path), hostName(path));
}

const std::wstring& WindowsHost::hostFileName(int fileNumber, const std::string& name) {
  if (fileNumber < 1 || fileNumber > kFiles) {
    throw Failure(ERROR_INVALID_HANDLE, "file number out of range");
  }
  if (openedAs_[fileNumber] != name) {
    std::string upper = name;
    for (char& ch : upper) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    if (!windowsAcceptsName(name)) refuse("create " + hostName(upper));
    hostNames_[fileNumber] = windowsName(upper);
    shownNames_[fileNumber] = hostName(upper);
    openedAs_[fileNumber] = name;
  }
  return hostNames_[fileNumber];
}

void WindowsHost::openForOutput(int fileNumber, const std::string& name) {
  screen_.show(console_);
  const std::wstring& hostName = hostFileName(fileNumber, name);
  files_.open(fileNumber, hostName, shownNames_[fileNumber]);
}

// The writes and closes come after the opens, which have shown the console already.
void WindowsHost::writeQuoted(int fileNumber, std::string_view text) {
  files_.write(fileNumber, "\"");
  files_.write(fileNumber, text);
  files_.write(fileNumber, "\"");
}

void WindowsHost::writeLineEnd(int fileNumber) {
  files_.write(fileNumber, "\r\n");
}

void WindowsHost::close(int fileNumber) {
  files_.close(fileNumber);
}

void WindowsHost::deleteExtensionless() {
  screen_.show(console_);
  deleteWindowsFiles(hostNames_, shownNames_);
}

void WindowsHost::runShell() {
  const std::wstring program = windowsShellProgram();
  console_.handOver();
  screen_.showHandedOver(console_);
  keyboard_.handOver();
  console_control::setShellRunning(true);
  try {
    runWindowsShell(program);
  } catch (const Failure&) {
    takeBackFromShell();
    throw;
  }
  takeBackFromShell();
}

void WindowsHost::takeBackFromShell() {
  console_control::setShellRunning(false);
  console_.takeBack();
  screen_.invalidate();  // the shell drew on the console
  keyboard_.takeBack();
}

void WindowsHost::endProgram() {
  files_.closeAll();
  console_.handOver();
  screen_.showHandedOver(console_);
  keyboard_.handOver();
}

}  // namespace tav49
