// The keyboard poll on standard input, whatever it is: a terminal in raw mode is read
// without waiting, a pipe or file only when it has bytes; one key is taken per poll.
#pragma once

#include <string>

#include "base/key_queue.h"

namespace tav49 {

class PosixKeyboard {
 public:
  explicit PosixKeyboard(int fd);
  // The oldest waiting key, or empty. Reads only when the queue is empty, at most one read.
  // An escape sequence cut off by the end of a read waits one poll for its rest, so that
  // a function key split in transit is never taken for the letters it ends with.
  std::string poll();
  // Waits until input arrives, a signal comes or the milliseconds have passed, for a view
  // that redraws on the clock; nothing is read.
  void waitForInput(int milliseconds);

 private:
  bool readWaiting();  // true when bytes arrived

  int fd_;
  bool terminal_ = false;
  bool mayBlock_ = false;  // a pipe, socket or device: look before reading
  bool ended_ = false;
  KeyQueue queue_;
};

}  // namespace tav49
