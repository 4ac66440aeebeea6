// The real host on Windows: Win32 calls behind the Host interface.
#pragma once

#include <string>

#include "host/host.h"
#include "host/windows_console.h"
#include "host/windows_keyboard.h"
#include "host/windows_load_files.h"
#include "host/windows_monotonic.h"
#include "names/command_tail.h"
#include "screen/text_console.h"

namespace tav49 {

class WindowsHost : public Host {
 public:
  // Takes over the console on standard input and output: its input modes, the control
  // handler, the hidden cursor.
  explicit WindowsHost(CommandTail tail);
  // Whether makeDirectory takes the name, of the command tail given; nothing is touched.
  static bool acceptsName(const std::string& name, const CommandTail& tail);

  const ClockReading& readClock() override;
  void show(const TextConsole& console) override;
  std::string pollKey() override;
  void makeDirectory(const std::string& name) override;
  void removeDirectoryIfEmpty(const std::string& name) override;
  void changeDirectory(const std::string& path) override;
  void openTestFiles(const TestFileNames& names) override;
  void writeTestLines() override;
  void closeTestFiles() override;
  void timeFileWork(FileWorkClock* clock) override { fileWorkClock_ = clock; }
  void deleteTestFiles() override;
  void runShell(const TextConsole& handedOver) override;

  // The program end: closes open files, shows the console, which the caller has handed
  // over, gives back the console's input modes (also when the console cannot be shown,
  // which is a failure).
  void endProgram(const TextConsole& handedOver);

 private:
  // The name of a test file as the file system takes it; a refused name is a failure.
  WindowsFileName fileSystemFileName(const std::string& name) const;
  void takeBackFromShell();

  CommandTail tail_;
  WindowsConsole screen_;
  WindowsKeyboard keyboard_;
  WindowsLoadFiles files_;
  FileWorkClock* fileWorkClock_ = nullptr;
  // The record host's monotonic clock, read in the file work for the options.
  struct Monotonic {
    std::int64_t ticksPerSecond;
    std::int64_t operator()() const { return monotonicNanoseconds(ticksPerSecond); }
  } monotonic_{performanceTicksPerSecond()};
};

}  // namespace tav49
