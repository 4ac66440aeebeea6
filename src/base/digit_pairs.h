// Numbers written two digits at a time from one table: the frame's cursor moves, the
// record's numbers and times, and the CSV's fixed-width fields.
#pragma once

#include <array>
#include <cstring>

namespace tav49 {

// "00" to "99", two characters a number: n's at 2 * n.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (unsigned n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// `value` (under 100) in two digits at `at`; returns the end of them.
inline char* putTwoDigits(char* at, unsigned value) {
  std::memcpy(at, kDigitPairs.data() + 2 * value, 2);
  return at + 2;
}

}  // namespace tav49
