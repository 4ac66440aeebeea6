#include <windows.h>

#include "host/platform.h"
#include "host/windows_names.h"
#include "host/windows_text.h"

namespace tav49 {

// The narrow argv of the C runtime has lost what the ANSI code page lacks: the wide
// command line is read instead.
CommandTail processCommandTail(int, const char* const*) {
  return windowsCommandTail();
}

ScreenSize outputScreenSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return {};
  return {info.srWindow.Right - info.srWindow.Left + 1,
          info.srWindow.Bottom - info.srWindow.Top + 1};
}

// A console gets the text as UTF-16, so that names show as typed whatever its code page;
// anything else gets the UTF-8 bytes.
void writeText(Stream stream, std::string_view text) {
  const HANDLE handle =
      GetStdHandle(stream == Stream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::wstring wide;
    for (wchar_t ch : wideText(text)) {
      if (ch == L'\n') wide += L'\r';
      wide += ch;
    }
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

}  // namespace tav49
