// The program's own key queue: bytes read from the keyboard, taken out one key at a time.
// A key is an escape sequence (ESC [ ... final byte, ESC O x), ESC with the byte read after
// it (Alt+key), a lone ESC, one UTF-8 character, or any other single byte. Owns no
// descriptor: the keyboard appends what it read.
#pragma once

#include <cstddef>
#include <string>

namespace tav49 {

class KeyQueue {
 public:
  // No key is longer: an escape sequence that does not end by then is taken as it is, and
  // what follows it is read as keys of its own.
  static constexpr std::size_t kMaxKeyLength = 32;

  // The bytes already taken are dropped first, so the queue holds no more than what is
  // waiting: the keyboard appends only when at most the start of one key is left.
  void append(const char* bytes, std::size_t count) {
    bytes_.erase(0, next_);
    next_ = 0;
    bytes_.append(bytes, count);
  }
  bool empty() const { return next_ == bytes_.size(); }
  // Bytes the queue holds, taken or not.
  std::size_t held() const { return bytes_.size(); }
  // The oldest key; empty when none is queued. A sequence cut off by the end of what was
  // read counts as one whole key.
  std::string take();
  // All that is queued is the start of an escape sequence (a lone ESC, ESC [ without its
  // final byte, ESC O without its letter), shorter than a key can be: the rest may still
  // be on its way.
  bool onlyPartialEscape() const;

  // One poll of a keyboard that reads bytes (a terminal, a pipe, a file): `read` appends
  // what one read brings and says whether bytes arrived; it is called only when no whole
  // key is queued. An escape sequence cut off by the end of a read waits one poll for its
  // rest, so that a function key split in transit is never taken for the letters it ends
  // with; at the poll after, what came is taken as it is.
  template <typename Read>
  std::string poll(Read&& read) {
    if ((empty() || onlyPartialEscape()) && read() && onlyPartialEscape()) return {};
    return take();
  }

 private:
  std::size_t keyLength() const;

  std::string bytes_;
  std::size_t next_ = 0;
};

}  // namespace tav49
