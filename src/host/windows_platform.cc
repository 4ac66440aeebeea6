#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "host/platform.h"
#include "host/windows_console_control.h"
#include "host/windows_text.h"
#include "screen/failure.h"

namespace tav49 {
namespace {

HANDLE handleOf(Stream stream) {
  switch (stream) {
    case Stream::kInput:
      return GetStdHandle(STD_INPUT_HANDLE);
    case Stream::kOutput:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case Stream::kError:
      break;
  }
  return GetStdHandle(STD_ERROR_HANDLE);
}

}  // namespace

// The narrow argv of the C runtime has lost what the ANSI code page lacks: the wide
// command line is read instead.
std::vector<std::string> processArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide != nullptr && i < count; ++i) arguments.push_back(utf8Text(wide[i]));
  LocalFree(wide);
  return arguments;
}

// A missing standard input or error is no handle a file could take: reads and writes on it
// just fail. Without standard output there is no console or file to show the run on.
void checkStandardStreams() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) {
    failWith(ERROR_INVALID_HANDLE, "write the screen");
  }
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
  const HANDLE handle = handleOf(stream);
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

void writeWhole(Stream stream, std::string_view text) {
  const HANDLE handle = handleOf(stream);
  const std::string operation = stream == Stream::kOutput ? "write output" : "";
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::wstring wide;
    for (wchar_t ch : wideText(text)) {
      if (ch == L'\n') wide += L'\r';
      wide += ch;
    }
    std::size_t sent = 0;
    while (sent < wide.size()) {
      DWORD written = 0;
      if (!WriteConsoleW(handle, wide.data() + sent, static_cast<DWORD>(wide.size() - sent),
                         &written, nullptr)) {
        failLastError(operation);
      }
      sent += written;
    }
    return;
  }
  std::size_t sent = 0;
  while (sent < text.size()) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data() + sent, static_cast<DWORD>(text.size() - sent), &written,
                   nullptr)) {
      failLastError(operation);
    }
    sent += written;
  }
}

// A pipe whose reader has gone fails the write with ERROR_NO_DATA already.
void writeFailuresOnBrokenPipe() {}

bool isScreen(Stream stream) {
  DWORD mode = 0;
  return GetConsoleMode(handleOf(stream), &mode) != 0;
}

void endWithoutMemory(int status, std::string_view errorLine) {
  console_control::endAtOnce(status, errorLine);
}

}  // namespace tav49
