// The file work on Windows: the test directory and the test files under their numbers,
// each call the bare Win32 call; a failure throws with the system's error, the operation
// and the name it was done to.
#pragma once

#include <windows.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "base/load_line.h"
#include "host/windows_names.h"

namespace tav49 {

class WindowsLoadFiles {
 public:
  WindowsLoadFiles() {
    handles_.fill(INVALID_HANDLE_VALUE);
    checkKinds();
  }
  ~WindowsLoadFiles() { closeAll(); }
  WindowsLoadFiles(const WindowsLoadFiles&) = delete;
  WindowsLoadFiles& operator=(const WindowsLoadFiles&) = delete;

  // Creates or empties the file and keeps it open under fileNumber (1 to kTestFileCount),
  // by a name that is already the file system's, taken as it is. A link or junction in the
  // file's place is opened as itself, so what it points at is never written.
  void open(int fileNumber, const WindowsFileName& name) {
    checkFree(fileNumber);
    names_[fileNumber] = name;
    openNamed(fileNumber);
  }
  // The pass's creates: files 1 to kTestFileCount, file k under fileSystemNameOf(k), which
  // is asked only at its first open (once a run), so a steady pass makes no name.
  template <typename NameMaker>
  void openTestFiles(const NameMaker& fileSystemNameOf) {
    for (int k = 1; k <= kTestFileCount; ++k) {
      checkFree(k);
      if (names_[k].wide.empty()) names_[k] = fileSystemNameOf(k);
      openNamed(k);
    }
  }
  void write(int fileNumber, std::string_view bytes);
  // The pass's writes: the test line three times to files 1 to kTestFileCount, open.
  void writeTestLines();
  void close(int fileNumber);
  // The pass's closes: files 1 to kTestFileCount.
  void closeTestFiles();
  // Closes whatever is still open, reporting nothing: the program is ending.
  void closeAll();

  // The next open of each number also makes sure it opened a plain disk file of one link,
  // and empties it only then: a pipe, a character device, a link or a hard link in its
  // place is a failure, and what a hard link shares is left as it was. A steady pass keeps to its
  // open, writes and close, so the look is taken only on the first pass and on the pass
  // after the shell, from which the operator may have put anything in the directory.
  void checkKinds() { kindUnchecked_.fill(true); }

  // The names of files 1 to kTestFileCount as last opened; empty for a number never opened.
  std::span<const WindowsFileName> fileSystemNames() const { return std::span(names_).subspan(1); }

 private:
  void checkFree(int fileNumber) const {
    if (!isFileNumber(fileNumber) || handles_[fileNumber] != INVALID_HANDLE_VALUE) {
      cannotOpen(fileNumber);
    }
  }
  void openNamed(int fileNumber);
  HANDLE handleOf(int fileNumber) const;
  void writeTo(HANDLE file, int fileNumber, std::string_view bytes) const;
  void checkKind(int fileNumber);
  [[noreturn]] static void cannotOpen(int fileNumber);

  std::array<HANDLE, kTestFileCount + 1> handles_;
  std::array<WindowsFileName, kTestFileCount + 1> names_;  // as the file system took them
  std::array<bool, kTestFileCount + 1> kindUnchecked_;
};

// The failure for something that is not a plain file or directory where one should be.
[[noreturn]] void failNotPlain(const std::string& operation);

void createDirectory(const WindowsFileName& name);
// Removes the directory when it is empty; one that holds anything stays.
void removeEmptyDirectory(const WindowsFileName& name);
// Enters the directory only if it is a plain one, not a link or junction; it is held open
// meanwhile, so it cannot be renamed or swapped between the look and the entering.
void enterDirectory(const WindowsFileName& name);
// Deletes each of the files that is there (a link is deleted itself, never what it points
// at). None there, a deletion that fails, or a directory or device under a test file's
// name is a failure; earlier deletions stay.
void deleteFiles(std::span<const WindowsFileName> names);

}  // namespace tav49
