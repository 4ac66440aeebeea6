// The keyboard poll on standard input, whatever it is: a terminal in raw mode is read
// without waiting, a pipe or file only when it has bytes; one key is taken per poll.
#pragma once

#include <string>

#include "host/key_queue.h"

namespace tav49 {

class Keyboard {
 public:
  explicit Keyboard(int fd);
  // The oldest waiting key, or empty. Reads only when the queue is empty, at most one read.
  std::string poll();

 private:
  void readWaiting();

  int fd_;
  bool terminal_ = false;
  bool mayBlock_ = false;  // a pipe, socket or device: look before reading
  bool ended_ = false;
  KeyQueue queue_;
};

}  // namespace tav49
