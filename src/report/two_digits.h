// Numbers written two digits at a time from a table: the CSV writes a dozen fixed-width
// numbers a row.
#pragma once

#include <array>
#include <cstring>

namespace tav49 {

// "00" to "99".
inline constexpr auto kTwoDigits = [] {
  std::array<std::array<char, 2>, 100> texts{};
  for (unsigned n = 0; n < 100; ++n) {
    texts[n] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  }
  return texts;
}();

// `value` (under 100) in two digits at `at`; returns the end of them.
inline char* putTwoDigits(char* at, unsigned value) {
  std::memcpy(at, kTwoDigits[value].data(), 2);
  return at + 2;
}

}  // namespace tav49
