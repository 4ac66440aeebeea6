// The shell that Windows runs: COMSPEC only by a full path; any other COMSPEC would be
// looked up in the current directory, which is on the shared server.
#include "host/windows_shell.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace tav49 {
namespace {

std::wstring systemCommandShell() {
  wchar_t buffer[MAX_PATH];
  const UINT size = GetSystemDirectoryW(buffer, MAX_PATH);
  return std::wstring(buffer, size) + L"\\cmd.exe";
}

// COMSPEC set (or unset) for one test, put back afterwards.
class ScopedComspec {
 public:
  explicit ScopedComspec(const std::optional<std::wstring>& value) {
    const DWORD needed = GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
    if (needed > 0) {
      std::wstring old(needed, L'\0');
      old.resize(GetEnvironmentVariableW(L"COMSPEC", old.data(), needed));
      saved_ = old;
    }
    SetEnvironmentVariableW(L"COMSPEC", value ? value->c_str() : nullptr);
  }
  ~ScopedComspec() { SetEnvironmentVariableW(L"COMSPEC", saved_ ? saved_->c_str() : nullptr); }

 private:
  std::optional<std::wstring> saved_;
};

struct ShellCase {
  const char* label;
  std::optional<std::wstring> comspec;
  std::optional<std::wstring> expected;  // empty: the system directory's cmd.exe
};

TEST(WindowsShell, ComspecOnlyByItsFullPath) {
  const std::vector<ShellCase> cases = {
      {"a drive path", L"D:\\tools\\shell.exe", L"D:\\tools\\shell.exe"},
      {"a path with slashes", L"D:/tools/shell.exe", L"D:/tools/shell.exe"},
      {"a server path", L"\\\\server\\tools\\shell.exe", L"\\\\server\\tools\\shell.exe"},
      {"unset", std::nullopt, std::nullopt},
      {"empty", L"", std::nullopt},
      {"a bare name, taken from the current directory", L"cmd.exe", std::nullopt},
      {"a relative path", L"tools\\shell.exe", std::nullopt},
      {"a drive-relative path", L"D:shell.exe", std::nullopt},
      {"rooted on the current drive", L"\\shell.exe", std::nullopt},
  };
  for (const ShellCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedComspec comspec(c.comspec);
    EXPECT_TRUE(shellProgram() == c.expected.value_or(systemCommandShell()));
  }
}

}  // namespace
}  // namespace tav49
