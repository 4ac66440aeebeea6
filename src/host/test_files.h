// The file work on the host: the test directory and the test files under their numbers.
// Every call is the bare system call; a failure throws with the errno.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

namespace tav49 {

class TestFiles {
 public:
  static constexpr int kMaxFileNumber = 15;

  TestFiles() { fds_.fill(-1); }
  ~TestFiles() { closeAll(); }
  TestFiles(const TestFiles&) = delete;
  TestFiles& operator=(const TestFiles&) = delete;

  // The three calls of the file work are inline: a pass makes 210 of them, and every call
  // layer between the loop and the system call costs more than the layer's own work.

  // hostName is the name as the file system takes it (a-z already uppercased). A symbolic
  // link in its place is refused, so a link planted in the test directory cannot make
  // the test overwrite a file elsewhere.
  void open(int fileNumber, const std::string& hostName) {
    if (fileNumber < 1 || fileNumber > kMaxFileNumber || fds_[fileNumber] >= 0) {
      cannotOpen(fileNumber);
    }
    int fd;
    do {
      fd = ::open(hostName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) openFailed(hostName);
    fds_[fileNumber] = fd;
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

 private:
  int fdOf(int fileNumber) const {
    if (fileNumber < 1 || fileNumber > kMaxFileNumber || fds_[fileNumber] < 0) {
      notOpen(fileNumber);
    }
    return fds_[fileNumber];
  }
  [[noreturn]] static void cannotOpen(int fileNumber);
  [[noreturn]] static void openFailed(const std::string& hostName);
  [[noreturn]] static void writeFailed(int fileNumber, ssize_t written);
  [[noreturn]] static void closeFailed(int fileNumber);
  [[noreturn]] static void notOpen(int fileNumber);

  std::array<int, kMaxFileNumber + 1> fds_;
};

void makeDirectory(const std::string& hostName);
void changeDirectory(const std::string& hostName);
// Unlinks every regular file of the current directory whose name has no dot; none found,
// or an unlink that fails, is a failure (earlier deletions stay).
void deleteExtensionlessFiles();

}  // namespace tav49
