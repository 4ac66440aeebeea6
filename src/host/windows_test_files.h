// The file work on Windows: the test directory and the test files under their numbers,
// each call the bare Win32 call; a failure throws with the system's error, the operation
// and the name it was done to.
#pragma once

#include <windows.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tav49 {

class WindowsTestFiles {
 public:
  static constexpr int kMaxFileNumber = 15;

  WindowsTestFiles() {
    handles_.fill(INVALID_HANDLE_VALUE);
    checkKinds();
  }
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

  // The next open of each number also makes sure it opened a plain disk file: a pipe, a
  // character device or a link in its place is a failure. A steady pass keeps to its
  // open, writes and close, so the look is taken only on the first pass and on the pass
  // after the shell, from which the operator may have put anything in the directory.
  void checkKinds() { kindUnchecked_.fill(true); }

 private:
  HANDLE handleOf(int fileNumber) const;
  void checkKind(int fileNumber);

  std::array<HANDLE, kMaxFileNumber + 1> handles_;
  std::array<std::string, kMaxFileNumber + 1> shownNames_;
  std::array<bool, kMaxFileNumber + 1> kindUnchecked_;
};

// The failure for something that is not a plain file or directory where one should be.
[[noreturn]] void failNotPlain(const std::string& operation);

void makeWindowsDirectory(const std::wstring& name, const std::string& shownName);
// Enters the directory only if it is a plain one, not a link or junction; it is held open
// meanwhile, so it cannot be renamed or swapped between the look and the entering.
void enterWindowsDirectory(const std::wstring& name, const std::string& shownName);
// Deletes each of the files that is there (a link is deleted itself, never what it points
// at). None there, a deletion that fails, or a directory or device under a test file's
// name is a failure; earlier deletions stay. Names are given in UTF-16 and as shown.
void deleteWindowsFiles(std::span<const std::wstring> names, std::span<const std::string> shown);

}  // namespace tav49
