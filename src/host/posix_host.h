// The real host: POSIX calls behind the Host interface.
#pragma once

#include <string>

#include "host/host.h"
#include "host/posix_keyboard.h"
#include "host/posix_load_files.h"
#include "host/posix_terminal.h"
#include "names/command_tail.h"
#include "screen/text_console.h"

namespace tav49 {

class PosixHost : public Host {
 public:
  // Takes over the terminal on standard input and output: raw mode, signals, hidden cursor.
  // A terminal that refuses raw mode is a failure.
  explicit PosixHost(CommandTail tail);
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
  // over, in the terminal's own colours, gives back the terminal modes (also when the
  // screen cannot be shown, which is a failure).
  void endProgram(const TextConsole& handedOver);

 private:
  // The name of a test file as the file system takes it; a refused name is a failure.
  std::string fileSystemFileName(const std::string& name) const;

  CommandTail tail_;
  PosixTerminal terminal_;
  PosixKeyboard keyboard_;
  PosixLoadFiles files_;
  // A member, not an argument: a pointer kept in a register across the phase's loop
  // would cost the loop a register.
  FileWorkClock* fileWorkClock_ = nullptr;
};

}  // namespace tav49
