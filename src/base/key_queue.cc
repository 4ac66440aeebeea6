/*
 * Splits the waiting bytes, those from next_ onward, into keys. take measures the oldest key with
 * keyLength and moves next_ past it, while onlyPartialEscape tells poll whether the rest may still
 * come. Both must agree on where an escape sequence ends.
 */
#include "base/key_queue.h"

#include <algorithm>

namespace tav49 {

// Needs a non-empty queue, as it reads the lead byte at once.
std::size_t KeyQueue::keyLength() const {
  const std::size_t left = bytes_.size() - next_;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes_[next_ + i]); };
  const unsigned char lead = at(0);
  if (lead == 0x1B) {
    if (left == 1) return 1;  // a lone ESC
    if (at(1) == '[') {
      std::size_t i = 2;  // parameter and intermediate bytes, then one final byte
      while (i < left && i < kMaxKeyLength && at(i) >= 0x20 && at(i) <= 0x3F) ++i;
      // i + 1 takes in the final byte: ESC [ A gives 3. For a cut-off ESC [ 1 it would give 4, so
      // left holds it to 3.
      return std::min({i + 1, left, kMaxKeyLength});
    }
    if (at(1) == 'O') return std::min<std::size_t>(3, left);
    return 2;  // Alt+key
  }
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // Stops at the first byte that is no continuation: E2 then 'A' gives 1, leaving 'A' as the next
  // key.
  std::size_t i = 1;
  while (i < length && i < left && (at(i) & 0xC0) == 0x80) ++i;
  return i;
}

bool KeyQueue::onlyPartialEscape() const {
  if (empty() || bytes_[next_] != '\x1b') return false;
  const std::size_t left = bytes_.size() - next_;
  if (left == 1) return true;
  if (left >= kMaxKeyLength) return false;
  const char second = bytes_[next_ + 1];
  if (second == 'O') return left == 2;
  if (second != '[') return false;
  for (std::size_t i = next_ + 2; i < bytes_.size(); ++i) {
    const auto ch = static_cast<unsigned char>(bytes_[i]);
    if (ch < 0x20 || ch > 0x3F) return false;  // the final byte is there
  }
  return true;
}

std::string KeyQueue::take() {
  if (empty()) return {};
  const std::size_t length = keyLength();
  std::string key = bytes_.substr(next_, length);
  next_ += length;
  if (empty()) {
    bytes_.clear();
    next_ = 0;
  }
  return key;
}

}  // namespace tav49
