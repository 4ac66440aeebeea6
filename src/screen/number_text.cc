#include "screen/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/failure.h"

namespace tav49 {

std::string numberText(double value) {
  if (!std::isfinite(value)) throw Failure(kNumericOverflow, "number has no display text");
  std::string text(1, value < 0 ? '-' : ' ');
  if (value == 0) return text + "0";
  // A whole number below 1E16 is exactly its own digits: no rounding, no point.
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude < 1e16 && magnitude == std::floor(magnitude)) {
    return text + std::to_string(static_cast<std::uint64_t>(magnitude));
  }

  // "%.15e" gives the exact binary value rounded to 16 significant digits: d.ddd...e+XX.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15e", magnitude);
  std::string digits(1, buffer[0]);
  digits.append(buffer + 2, 15);
  int exponent = std::atoi(buffer + 18);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int significant = static_cast<int>(digits.size());

  if (exponent >= 16 || exponent < -1) {
    text += digits[0];
    if (significant > 1) {
      text += '.';
      text += digits.substr(1);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + tail;
  }
  if (exponent + 1 >= significant) {  // a whole number: digits, then the zeros they stand for
    return text + digits + std::string(exponent + 1 - significant, '0');
  }
  if (exponent >= 0)
    return text + digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  return text + "." + digits;  // .1 to below 1: no zero before the point
}

// Nearest, ties to even, as nearbyint in the default rounding mode (which the program never
// changes), without it: adding and taking away 2^52 leaves a double of magnitude below 2^52
// rounded to an integer. Taking the math library for this one call would cost every start
// the loading of it.
std::int16_t roundToInteger(float value) {
  const double exact = static_cast<double>(value);
  constexpr double kTwoTo52 = 4503599627370496.0;
  double rounded = exact;  // beyond 2^52 already whole (and out of range); NaN stays NaN
  if (exact >= 0 && exact < kTwoTo52) rounded = (exact + kTwoTo52) - kTwoTo52;
  if (exact < 0 && exact > -kTwoTo52) rounded = (exact - kTwoTo52) + kTwoTo52;
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) {
    throw Failure(kNumericOverflow, "numeric overflow");
  }
  return static_cast<std::int16_t>(rounded);
}

}  // namespace tav49
