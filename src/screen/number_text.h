// The display text of a number and the rounding of a real to a 16-bit integer.
#pragma once

#include <cstdint>
#include <string>

namespace tav49 {

// A sign column ("-" or one blank) followed by the digits: plain digits for whole numbers
// below 1E16, fixed notation from .1 up, exponent notation ("6.25E-002") otherwise; 16
// significant digits of the exact value held. A value that is not finite is failure 6.
// Takes a double, which holds every single-precision real exactly, so that 1E16 itself can
// be shown too.
std::string numberText(double value);

// Nearest integer, ties to even; a result outside -32768..32767 is failure 6.
std::int16_t roundToInteger(float value);

}  // namespace tav49
