// The file work on Windows: the test directory and the test files under their numbers,
// each call the bare Win32 call; a failure throws with the system's error.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <string_view>

namespace tav49 {

class WindowsTestFiles {
 public:
  static constexpr int kMaxFileNumber = 15;

  WindowsTestFiles() { handles_.fill(INVALID_HANDLE_VALUE); }
  ~WindowsTestFiles() { closeAll(); }
  WindowsTestFiles(const WindowsTestFiles&) = delete;
  WindowsTestFiles& operator=(const WindowsTestFiles&) = delete;

  // Creates or empties the file. A link or junction in its place is opened as itself, so
  // what it points at is never written. shownName names it in a failure.
  void open(int fileNumber, const std::wstring& name, const std::string& shownName);
  void write(int fileNumber, std::string_view bytes);
  void close(int fileNumber);
  // Closes whatever is still open, reporting nothing: the program is ending.
  void closeAll();

 private:
  HANDLE handleOf(int fileNumber) const;

  std::array<HANDLE, kMaxFileNumber + 1> handles_;
  std::array<std::string, kMaxFileNumber + 1> shownNames_;
};

void makeWindowsDirectory(const std::wstring& name, const std::string& shownName);
// Enters the directory only if it is a plain one, not a link or junction; it is held open
// meanwhile, so it cannot be renamed or swapped between the look and the entering.
void enterWindowsDirectory(const std::wstring& name, const std::string& shownName);
// Deletes each of the files that is there; none there, or a deletion that fails, is a
// failure (earlier deletions stay).
void deleteWindowsFiles(const std::array<std::wstring, WindowsTestFiles::kMaxFileNumber + 1>& names,
                        const std::array<std::string, WindowsTestFiles::kMaxFileNumber + 1>& shown);

}  // namespace tav49
