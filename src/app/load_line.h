// The test line: what a pass writes to each of the 15 test files, three times over. The one
// definition of it, for the program, the tests, the benchmarks and the C replay
// (bench/replay.c), which is why the digits are also a C string literal.
#pragma once

// The 52 test digits, four pieces joined.
#define TAV49_TEST_DIGITS \
  "1234567890"            \
  "09876543211234567"     \
  "6789098765433456789"   \
  "123456"

#ifdef __cplusplus

#include <array>
#include <string_view>

namespace tav49 {

inline constexpr std::string_view kTestDigits = TAV49_TEST_DIGITS;

// The line as the four writes a pass makes of it: a double quote, the digits, a double
// quote, CR LF (1, 52, 1 and 2 bytes).
inline constexpr std::array<std::string_view, 4> kTestLineWrites = {"\"", kTestDigits, "\"",
                                                                    "\r\n"};

// The whole line, 56 bytes, as a test file holds it.
inline constexpr std::string_view kTestLine = "\"" TAV49_TEST_DIGITS "\"\r\n";

}  // namespace tav49

#endif
