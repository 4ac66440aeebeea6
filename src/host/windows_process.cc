// The arguments, the standard streams as the program finds them and the ending without
// memory, on Windows. A console gets text as UTF-16, so that names show as typed whatever
// its code page; anything else gets the UTF-8 bytes.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "host/process.h"
#include "host/windows_ending.h"
#include "host/windows_text.h"

namespace tav49 {
namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// The text as a console takes it: UTF-16, each line ending CR LF.
std::wstring consoleText(std::string_view text) {
  std::wstring wide;
  for (wchar_t ch : wideText(text)) {
    if (ch == L'\n') wide += L'\r';
    wide += ch;
  }
  return wide;
}

// Writes the text whole; false at the first write that fails.
bool writeAll(HANDLE handle, std::string_view text) {
  if (isConsole(handle)) {
    const std::wstring wide = consoleText(text);
    for (std::size_t sent = 0; sent < wide.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(handle, wide.data() + sent, static_cast<DWORD>(wide.size() - sent),
                         &written, nullptr)) {
        return false;
      }
      sent += written;
    }
    return true;
  }
  for (std::size_t sent = 0; sent < text.size();) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data() + sent, static_cast<DWORD>(text.size() - sent), &written,
                   nullptr)) {
      return false;
    }
    sent += written;
  }
  return true;
}

void writeAllOrFail(HANDLE handle, std::string_view text, const char* operation) {
  if (!writeAll(handle, text)) failLastError(operation);
}

}  // namespace

// A missing standard input or error is no handle a file could take: reads and writes on it
// just fail. Without standard output there is no console or file to show the run on.
void checkStandardStreams() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) {
    failWith(ERROR_INVALID_HANDLE, "write the screen");
  }
}

void sayOnStandardOutput(std::string_view text) {
  writeAll(GetStdHandle(STD_OUTPUT_HANDLE), text);  // nowhere left to report a failed report
}

void sayOnStandardError(std::string_view text) {
  writeAll(GetStdHandle(STD_ERROR_HANDLE), text);
}

bool standardOutputIsTerminal() {
  return isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

bool standardErrorIsTerminal() {
  return isConsole(GetStdHandle(STD_ERROR_HANDLE));
}

void writeAllToStandardOutput(std::string_view text) {
  writeAllOrFail(GetStdHandle(STD_OUTPUT_HANDLE), text, "write output");
}

void writeAllToStandardError(std::string_view text) {
  writeAllOrFail(GetStdHandle(STD_ERROR_HANDLE), text, "");
}

bool standardInputAndOutputAreTerminals() {
  return isConsole(GetStdHandle(STD_INPUT_HANDLE)) && isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

// A pipe whose reader has gone fails the write with ERROR_NO_DATA already.
void ignoreBrokenPipe() {}

bool readerGone(const Failure& failure) {
  return (failure.number() == ERROR_NO_DATA || failure.number() == ERROR_BROKEN_PIPE) &&
         failure.operation() == "write output";
}

std::optional<TerminalSize> standardOutputSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return std::nullopt;
  return TerminalSize{info.srWindow.Bottom - info.srWindow.Top + 1,
                      info.srWindow.Right - info.srWindow.Left + 1};
}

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

}  // namespace tav49
