// The display text of a number and the rounding of a real to a 16-bit integer.
#pragma once

#include <cstdint>
#include <string>

namespace tav49 {

// A sign column ("-" or one blank) followed by the digits: plain digits for whole numbers
// below 1E16, fixed notation from .1 up, exponent notation ("6.25E-002") otherwise; 16
// significant digits of the exact value held. A value that is not finite is failure 6.
// Takes a double, which holds every single-precision real exactly, so that 1E16 itself can
// be shown too. The program prints only whole counts; the fractions are part of the
// console's number text all the same, held by its tests and the fuzzer.
std::string numberText(double value);

// Writes 0 to 99 as two digits, a leading zero below 10, at text[at] and text[at + 1]:
// the fields of the clock, date and elapsed texts.
inline void putTwoDigits(std::string& text, std::size_t at, int value) {
  text[at] = static_cast<char>('0' + value / 10 % 10);
  text[at + 1] = static_cast<char>('0' + value % 10);
}

// The clock's "hh:mm:ss" and the date's "mm-dd-yyyy", from the fields of a local time.
inline std::string clockFieldsText(int hour, int minute, int second) {
  std::string text = "00:00:00";
  putTwoDigits(text, 0, hour);
  putTwoDigits(text, 3, minute);
  putTwoDigits(text, 6, second);
  return text;
}
inline std::string dateFieldsText(int month, int day, int year) {
  std::string text = "00-00-0000";
  putTwoDigits(text, 0, month);
  putTwoDigits(text, 3, day);
  putTwoDigits(text, 6, year / 100);
  putTwoDigits(text, 8, year % 100);
  return text;
}

// Nearest integer, ties to even; a result outside -32768..32767 is failure 6. One of the
// console's operations; the program has no caller since the pass timing splits its
// seconds with whole numbers.
std::int16_t roundToInteger(float value);

}  // namespace tav49
