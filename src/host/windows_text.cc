/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into thrown Failures, whose
 * message passes through the same conversion.
 */
#include "host/windows_text.h"

#include <windows.h>

#include "base/failure.h"

namespace tav49 {

// The first call measures, the second fills. The explicit size means no terminating null is
// counted or written: the two bytes of "é" give a length of 1.
std::wstring wideText(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string utf8Text(std::wstring_view wide) {
  // The conversion call reports an error for a length of 0, so empty text is answered here.
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// The system allocates the message, hence the address passed as a buffer and the LocalFree.
// Inserts such as %1 stay as text, since no arguments are given.
std::string systemErrorText(unsigned long code) {
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring text = length > 0 ? std::wstring(message, length) : std::wstring();
  LocalFree(message);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  // Reached when the system has no message for the code, or nothing is left after trimming.
  if (text.empty()) return "system error " + std::to_string(code);
  return utf8Text(text);
}

void failWith(unsigned long code, const std::string& operation) {
  throw Failure(static_cast<int>(code), systemErrorText(code), operation);
}

void failLastError(const std::string& operation) {
  failWith(GetLastError(), operation);
}

}  // namespace tav49
