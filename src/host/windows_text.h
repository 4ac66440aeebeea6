// Texts at the Windows boundary: UTF-8 and UTF-16 both ways, and failures told in the
// system's own words.
#pragma once

#include <string>
#include <string_view>

namespace tav49 {

std::wstring wideText(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string utf8Text(std::wstring_view wide);

// The system's message for an error code, without its line end and full stop.
std::string systemErrorText(unsigned long code);

// Throws Failure(code, the system's message, operation).
[[noreturn]] void failWith(unsigned long code, const std::string& operation);
// The same for GetLastError().
[[noreturn]] void failLastError(const std::string& operation);

}  // namespace tav49
