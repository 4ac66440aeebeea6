/*
 * Picks the command interpreter and runs it as a child on the same console; a failed lookup or
 * start is thrown through failLastError.
 */
#include "host/windows_shell.h"

#include <windows.h>

#include "host/windows_text.h"

namespace tav49 {

namespace {

// C:\... or \\server\...: CreateProcessW takes any other name from the current directory.
bool isAbsolutePath(const std::wstring& path) {
  const auto separator = [](wchar_t ch) { return ch == L'\\' || ch == L'/'; };
  if (path.size() >= 3 && path[1] == L':' && separator(path[2])) return true;
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

}  // namespace

std::wstring shellProgram() {
  // The sizing call counts the terminating null, so 0 means unset and 1 means empty. The second
  // call returns the length without it, and resize drops the null.
  const DWORD needed = GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
  if (needed > 1) {
    std::wstring comspec(needed, L'\0');
    comspec.resize(GetEnvironmentVariableW(L"COMSPEC", comspec.data(), needed));
    if (isAbsolutePath(comspec)) return comspec;
  }
  wchar_t buffer[MAX_PATH];
  const UINT size = GetSystemDirectoryW(buffer, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length.
  if (size == 0 || size >= MAX_PATH) failLastError("find the system directory");
  return std::wstring(buffer, size) + L"\\cmd.exe";
}

void runInteractive(const std::wstring& program) {
  // Quoted, so that a path with blanks stays one argument; a separate string, because
  // CreateProcessW may write into it.
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // The name is the program's own path, so no search path is tried.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &child)) {
    failLastError("run the shell " + utf8Text(program));
  }
  // The process handle must stay open until the wait ends.
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hProcess);
}

}  // namespace tav49
