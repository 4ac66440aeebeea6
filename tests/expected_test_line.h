// The line a pass writes to every test file, three times per pass: the test digits in
// double quotes, ended by CR LF (56 bytes).
#pragma once

#include <string>
#include <string_view>

namespace tav49 {

inline constexpr std::string_view kExpectedTestDigits =
    "1234567890"
    "09876543211234567"
    "6789098765433456789"
    "123456";

inline const std::string kExpectedTestLine = "\"" + std::string(kExpectedTestDigits) + "\"\r\n";

}  // namespace tav49
