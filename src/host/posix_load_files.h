// The file work on the host: the test directory and the test files under their numbers.
// Every call is the bare system call; a failure throws with the errno, the operation and
// the name it was done to.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "base/load_line.h"

namespace tav49 {

class PosixLoadFiles {
 public:
  PosixLoadFiles() {
    fds_.fill(-1);
    checkKinds();
  }
  ~PosixLoadFiles() { closeAll(); }
  PosixLoadFiles(const PosixLoadFiles&) = delete;
  PosixLoadFiles& operator=(const PosixLoadFiles&) = delete;

  // The file work is inline, a phase a loop: a pass makes 210 calls, and every call layer
  // between the loop and the system call costs more than the layer's own work. The error
  // paths are out of line.

  // Creates or empties the file and keeps it open under fileNumber (1 to kTestFileCount),
  // by a name that is already the file system's. A symbolic link in the file's place is
  // refused, so a link planted in the test directory cannot make the test overwrite a file
  // elsewhere. O_NONBLOCK makes a FIFO with no reader fail at once instead of waiting for
  // one; regular files ignore it. An open that checks the kind empties the file only once
  // it is known to be a regular file of one link: a hard link to a file elsewhere is
  // refused with that file as it was.
  void open(int fileNumber, const std::string& fileSystemName) {
    if (!isFileNumber(fileNumber) || fds_[fileNumber] >= 0) cannotOpen(fileNumber);
    names_[fileNumber] = fileSystemName;
    create(fileNumber);
  }
  // The pass's creates: files 1 to kTestFileCount, file k under fileSystemNameOf(k), which
  // is asked only at its first open (once a run), so a steady pass makes no name.
  template <typename NameMaker>
  void openTestFiles(const NameMaker& fileSystemNameOf) {
    for (int k = 1; k <= kTestFileCount; ++k) {
      if (fds_[k] >= 0) cannotOpen(k);
      if (names_[k].empty()) names_[k] = fileSystemNameOf(k);
      create(k);
    }
  }
  // The bytes to the open file, in one write.
  void write(int fileNumber, std::string_view bytes) {
    writeTo(fdOf(fileNumber), fileNumber, bytes);
  }
  // The pass's writes: the test line three times to files 1 to kTestFileCount, open.
  void writeTestLines() {
    for (int line = 1; line <= kLinesPerFile; ++line) {
      for (int k = 1; k <= kTestFileCount; ++k) {
        // The four pieces spelled out: their addresses and sizes become constants.
        const int fd = fds_[k];
        writeTo(fd, k, kTestLineWrites[0]);
        writeTo(fd, k, kTestLineWrites[1]);
        writeTo(fd, k, kTestLineWrites[2]);
        writeTo(fd, k, kTestLineWrites[3]);
      }
    }
  }
  void close(int fileNumber) {
    const int fd = fdOf(fileNumber);
    fds_[fileNumber] = -1;
    // On Linux the descriptor is released even when close is interrupted.
    if (::close(fd) != 0 && errno != EINTR) closeFailed(fileNumber);
  }
  // The pass's closes: files 1 to kTestFileCount.
  void closeTestFiles() {
    for (int k = 1; k <= kTestFileCount; ++k) close(k);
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
  void create(int fileNumber) {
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
  void writeTo(int fd, int fileNumber, std::string_view bytes) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written != static_cast<ssize_t>(bytes.size())) [[unlikely]] {
      finishWrite(fd, fileNumber, bytes, written);
    }
  }
  // An interrupted write again; any other short or failed write is a failure.
  void finishWrite(int fd, int fileNumber, std::string_view bytes, ssize_t written) const;
  int fdOf(int fileNumber) const {
    if (!isFileNumber(fileNumber) || fds_[fileNumber] < 0) notOpen(fileNumber);
    return fds_[fileNumber];
  }
  void checkKind(int fileNumber);
  void emptyAgain(int fileNumber, const struct stat& looked);
  [[noreturn]] static void cannotOpen(int fileNumber);
  [[noreturn]] void openFailed(int fileNumber) const;
  [[noreturn]] void writeFailed(int fileNumber, ssize_t written) const;
  [[noreturn]] void closeFailed(int fileNumber) const;
  [[noreturn]] static void notOpen(int fileNumber);

  std::array<int, kTestFileCount + 1> fds_;
  std::array<std::string, kTestFileCount + 1> names_;  // as the file system took them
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
