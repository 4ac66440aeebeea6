// The real host on Windows: Win32 calls behind the Host interface. As on POSIX, the console
// is shown before every operation that touches the system.
#pragma once

#include <array>
#include <string>

#include "host/command_tail.h"
#include "host/host.h"
#include "host/windows_console.h"
#include "host/windows_keyboard.h"
#include "host/windows_test_files.h"
#include "screen/text_console.h"

namespace tav49 {

class WindowsHost : public Host {
 public:
  // Takes over the console on standard input and output: its input modes, the control
  // handler, the hidden cursor.
  WindowsHost(TextConsole& console, CommandTail tail);

  std::string clockText() override;
  ClockReading readClock() override;
  std::string dateText() override;
  std::string pollKey() override;
  void makeDirectory(const std::string& name) override;
  void changeDirectory(const std::string& path) override;
  void openForOutput(int fileNumber, const std::string& name) override;
  void writeQuoted(int fileNumber, std::string_view text) override;
  void writeLineEnd(int fileNumber) override;
  void close(int fileNumber) override;
  void deleteTestFiles() override;
  void runShell() override;

  // The program end: closes open files, shows the console with the cursor visible at its
  // position, gives back the console's input modes (also when the console cannot be
  // shown, which is a failure).
  void endProgram();

 private:
  static constexpr int kFiles = WindowsTestFiles::kMaxFileNumber;

  const std::wstring& hostFileName(int fileNumber, const std::string& name);
  void takeBackFromShell();

  TextConsole& console_;
  CommandTail tail_;
  WindowsConsole screen_;
  WindowsKeyboard keyboard_;
  WindowsTestFiles files_;
  // Test file names as last opened: in code page 437, as the file system takes them, and
  // as a failure names them.
  std::array<std::string, kFiles + 1> openedAs_;
  std::array<std::wstring, kFiles + 1> hostNames_;
  std::array<std::string, kFiles + 1> shownNames_;
};

}  // namespace tav49
