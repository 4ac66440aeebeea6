#include "host/windows_host.h"

#include <windows.h>

#include <span>

#include "host/file_names.h"
#include "host/wall_clock.h"
#include "host/windows_console_control.h"
#include "host/windows_names.h"
#include "host/windows_shell.h"
#include "host/windows_text.h"
#include "screen/failure.h"

namespace tav49 {
namespace {

// The operation text shows a refused name's control bytes as "?", so that the cause line
// cannot drive the console.
[[noreturn]] void refuse(const char* operation, const std::string& name) {
  std::string shown = hostName(name);
  for (char& ch : shown) {
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
  }
  throw Failure(ERROR_INVALID_NAME, "invalid name", std::string(operation) + " " + shown);
}

}  // namespace

WindowsHost::WindowsHost(TextConsole& console, CommandTail tail)
    : console_(console), tail_(std::move(tail)) {
  console_control::install();
}

std::string WindowsHost::clockText() {
  return tav49::readClock().text;
}

ClockReading WindowsHost::readClock() {
  return tav49::readClock();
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
  if (!windowsAcceptsWorkstationName(name, kFiles) || (!tail_.valid && name == tail_.text)) {
    refuse("make directory", name);
  }
  makeWindowsDirectory(windowsName(name), hostName(name));
}

void WindowsHost::changeDirectory(const std::string& path) {
  screen_.show(console_);
  if (path == "..") {
    if (!SetCurrentDirectoryW(L"..")) failLastError("enter directory ..");
    return;
  }
  if (!windowsAcceptsName(path) || (!tail_.valid && path == tail_.text)) {
    refuse("enter directory", path);
  }
  enterWindowsDirectory(windowsName(path), hostName(path));
}

const std::wstring& WindowsHost::hostFileName(int fileNumber, const std::string& name) {
  if (fileNumber < 1 || fileNumber > kFiles) {
    throw Failure(ERROR_INVALID_HANDLE, "file number out of range");
  }
  if (openedAs_[fileNumber] != name) {
    if (!windowsAcceptsName(name) || (!tail_.valid && name == tail_.text)) refuse("create", name);
    std::string upper = name;
    for (char& ch : upper) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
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

void WindowsHost::deleteTestFiles() {
  screen_.show(console_);
  deleteWindowsFiles(std::span(hostNames_).subspan(1), std::span(shownNames_).subspan(1));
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
