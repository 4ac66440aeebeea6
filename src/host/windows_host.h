// The real host on Windows: Win32 calls behind the Host interface.
#pragma once

#include <string>

#include "host/host.h"
#include "host/windows_console.h"
#include "host/windows_keyboard.h"
#include "host/windows_load_files.h"
#include "names/command_tail.h"
#include "screen/text_console.h"

namespace tav49 {

class WindowsHost : public Host {
 public:
  // Takes over the console on standard input and output: its input modes, the control
  // handler, the hidden cursor.
  WindowsHost(TextConsole& console, CommandTail tail);
  // Whether makeDirectory takes the name, of the command tail given; nothing is touched.
  static bool acceptsName(const std::string& name, const CommandTail& tail);

  std::string_view clockText() override;
  ClockReading readClock() override;
  std::string_view dateText() override;
  void showConsole() override;
  std::string pollKey() override;
  void makeDirectory(const std::string& name) override;
  void removeDirectoryIfEmpty(const std::string& name) override;
  void changeDirectory(const std::string& path) override;
  void openTestFiles(const TestFileNames& names) override;
  void writeTestLines() override;
  void closeTestFiles() override;
  void deleteTestFiles() override;
  void runShell() override;

  // The program end: closes open files, shows the console with the cursor visible at its
  // position, gives back the console's input modes (also when the console cannot be
  // shown, which is a failure).
  void endProgram();

 private:
  // The name of a test file as the file system takes it; a refused name is a failure.
  WindowsFileName fileSystemFileName(const std::string& name) const;
  void takeBackFromShell();

  TextConsole& console_;
  CommandTail tail_;
  WindowsConsole screen_;
  WindowsKeyboard keyboard_;
  WindowsLoadFiles files_;
};

}  // namespace tav49
