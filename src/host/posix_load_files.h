// The file work on the host: the test directory and the test files under their numbers.
// Every call is the bare system call; a failure throws with the errno, the operation and
// the name it was done to.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "base/load_line.h"

namespace tav49 {

class LoadFiles {
 public:
  LoadFiles() {
    fds_.fill(-1);
    checkKinds();
  }
  ~LoadFiles() { closeAll(); }
  LoadFiles(const LoadFiles&) = delete;
  LoadFiles& operator=(const LoadFiles&) = delete;

  // The three calls of the file work are inline: a pass makes 210 of them, and every call
  // layer between the loop and the system call costs more than the layer's own work.

  // Creates or empties the file and keeps it open under fileNumber (1 to kTestFileCount).
  // `name` is the name as the program asks for it; fileSystemNameOf(name) makes the name
  // the file system takes, and is asked only when the number's name changes (once a run),
  // so a steady open makes no allocation. A symbolic link in the file's place is refused,
  // so a link planted in the test directory cannot make the test overwrite a file
  // elsewhere. O_NONBLOCK makes a FIFO with no reader fail at once instead of waiting for
  // one; regular files ignore it. An open that checks the kind empties the file only once
  // it is known to be a regular file of one link: a hard link to a file elsewhere is
  // refused with that file as it was.
  template <typename NameMaker>
  void open(int fileNumber, const std::string& name, const NameMaker& fileSystemNameOf) {
    if (!isFileNumber(fileNumber) || fds_[fileNumber] >= 0) cannotOpen(fileNumber);
    if (askedAs_[fileNumber] != name) {
      names_[fileNumber] = fileSystemNameOf(name);
      askedAs_[fileNumber] = name;
    }
    constexpr int kFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    const int flags = kindUnchecked_[fileNumber] ? kFlags : kFlags | O_TRUNC;
    int fd;
    do {
      fd = ::open(names_[fileNumber].c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) openFailed(fileNumber);
    fds_[fileNumber] = fd;
    if (kindUnchecked_[fileNumber]) checkKind(fileNumber);
  }
  // The same, for a name that is already the file system's.
  void open(int fileNumber, const std::string& fileSystemName) {
    open(fileNumber, fileSystemName, [](const std::string& same) { return same; });
  }
  void write(int fileNumber, std::string_view bytes) {
    const int fd = fdOf(fileNumber);
    ssize_t written;
    do {
      written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0 || static_cast<std::size_t>(written) != bytes.size()) {
      writeFailed(fileNumber, written);
    }
  }
  void close(int fileNumber) {
    const int fd = fdOf(fileNumber);
    fds_[fileNumber] = -1;
    // On Linux the descriptor is released even when close is interrupted.
    if (::close(fd) != 0 && errno != EINTR) closeFailed(fileNumber);
  }
  // Closes whatever is still open, reporting nothing: the program is ending.
  void closeAll();

  // The next open of each number also makes sure it opened a regular file of one link: a
  // FIFO with a reader or a device node would take the writes and lose them, a hard link
  // would have them overwrite a file elsewhere. A steady pass keeps to
  // its open, writes and close, so the look is taken only on the first pass and on the
  // pass after the shell, from which the operator may have put anything in the directory.
  void checkKinds() { kindUnchecked_.fill(true); }

  // The file-system names of files 1 to kTestFileCount as last opened; empty for a number
  // never opened.
  std::span<const std::string> fileSystemNames() const { return std::span(names_).subspan(1); }

 private:
  int fdOf(int fileNumber) const {
    if (!isFileNumber(fileNumber) || fds_[fileNumber] < 0) notOpen(fileNumber);
    return fds_[fileNumber];
  }
  void checkKind(int fileNumber);
  [[noreturn]] static void cannotOpen(int fileNumber);
  [[noreturn]] void openFailed(int fileNumber) const;
  [[noreturn]] void writeFailed(int fileNumber, ssize_t written) const;
  [[noreturn]] void closeFailed(int fileNumber) const;
  [[noreturn]] static void notOpen(int fileNumber);

  std::array<int, kTestFileCount + 1> fds_;
  std::array<std::string, kTestFileCount + 1> askedAs_;  // the names as asked for
  std::array<std::string, kTestFileCount + 1> names_;    // and as the file system took them
  std::array<bool, kTestFileCount + 1> kindUnchecked_;
};

void createDirectory(const std::string& fileSystemName);
// Removes the directory when it is empty; one that holds anything stays.
void removeEmptyDirectory(const std::string& fileSystemName);
// Enters the directory by that name, never through a symbolic link: whatever has taken
// the place of the directory just made is refused, not followed.
void enterDirectory(const std::string& fileSystemName);
// Unlinks each of the test files that is there (a symbolic link in a test file's place is
// unlinked, never followed). None there, an unlink that fails, or a FIFO, device or
// directory under a test file's name is a failure; earlier deletions stay.
void deleteFiles(std::span<const std::string> fileSystemNames);

}  // namespace tav49
