// The keyboard poll on Windows, from standard input whatever it is, never waiting. From a
// console: the key-down events that carry a character, in order, each one key (UTF-8);
// the console is read only when WaitForSingleObject says it has input. From a pipe or a
// file (keys typed in advance): the bytes there are, parsed into keys as on POSIX.
#pragma once

#include <windows.h>

#include <deque>
#include <string>

#include "base/key_queue.h"

namespace tav49 {

class WindowsKeyboard {
 public:
  // Takes standard input; a console gets the program's modes (no echo, no line editing,
  // window size events; Ctrl-C and Ctrl-Break still reach the control handler).
  WindowsKeyboard();
  explicit WindowsKeyboard(HANDLE input);

  // The oldest waiting key, or empty. Reads only when no key is queued, at most one read.
  std::string poll();
  // True once after each change of the console's buffer size seen by a poll.
  bool takeResize();
  // The console's input modes as they were (shell, ending), and the program's again.
  void handOver();
  void takeBack();

 private:
  enum class Kind { kConsole, kPipe, kFile, kNone };

  void readConsole();
  bool readBytes();  // true when bytes arrived

  HANDLE in_;
  Kind kind_ = Kind::kNone;
  DWORD savedMode_ = 0;
  bool ended_ = false;
  bool resized_ = false;
  wchar_t highSurrogate_ = 0;
  std::deque<std::string> keys_;  // from a console
  KeyQueue queue_;                // from a pipe or file
};

}  // namespace tav49
