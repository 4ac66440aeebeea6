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
  void append(const char* bytes, std::size_t count) { bytes_.append(bytes, count); }
  bool empty() const { return next_ == bytes_.size(); }
  // The oldest key; empty when none is queued. A sequence cut off by the end of what was
  // read counts as one whole key.
  std::string take();
  // All that is queued is the start of an escape sequence (a lone ESC, ESC [ without its
  // final byte, ESC O without its letter): the rest may still be on its way.
  bool onlyPartialEscape() const;

 private:
  std::size_t keyLength() const;

  std::string bytes_;
  std::size_t next_ = 0;
};

}  // namespace tav49
