#include "host/posix_load_files.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/failure.h"

namespace tav49 {
namespace {

[[noreturn]] void fail(const std::string& operation) {
  const int number = errno;
  throw Failure(number, strerror(number), operation);
}

[[noreturn]] void notARegularFile(const std::string& operation) {
  throw Failure(EINVAL, "not a regular file", operation);
}

// Opens a directory only to enter it: O_PATH needs no read permission, as chdir needs
// none; elsewhere a plain read-only open.
#ifdef O_PATH
constexpr int kDirectoryHandle = O_PATH;
#else
constexpr int kDirectoryHandle = O_RDONLY;
#endif

}  // namespace

void PosixLoadFiles::notOpen(int fileNumber) {
  throw Failure(EBADF, "file number " + std::to_string(fileNumber) + " is not open");
}

void PosixLoadFiles::cannotOpen(int fileNumber) {
  throw Failure(EBADF, "file number " + std::to_string(fileNumber) + " cannot be opened");
}

void PosixLoadFiles::openFailed(int fileNumber) const {
  fail("create " + names_[fileNumber]);
}

void PosixLoadFiles::finishWrite(int fd, int fileNumber, std::string_view bytes,
                                 ssize_t written) const {
  while (written < 0 && errno == EINTR) written = ::write(fd, bytes.data(), bytes.size());
  if (written < 0 || static_cast<std::size_t>(written) != bytes.size()) {
    writeFailed(fileNumber, written);
  }
}

void PosixLoadFiles::writeFailed(int fileNumber, ssize_t written) const {
  if (written >= 0) errno = ENOSPC;  // fewer bytes than asked: the disk is full
  fail("write " + names_[fileNumber]);
}

void PosixLoadFiles::closeFailed(int fileNumber) const {
  fail("close " + names_[fileNumber]);
}

void PosixLoadFiles::checkKind(int fileNumber) {
  const int fd = fds_[fileNumber];
  const std::string operation = "create " + names_[fileNumber];
  const auto refuse = [&](const char* reason) {
    const int number = errno;
    ::close(fd);
    fds_[fileNumber] = -1;
    if (reason != nullptr) throw Failure(EINVAL, reason, operation);
    errno = number;
    fail(operation);
  };
  struct stat info {};
  if (fstat(fd, &info) != 0) refuse(nullptr);
  if (!S_ISREG(info.st_mode)) refuse("not a regular file");
  if (info.st_nlink > 1) refuse("a file with other links");
  if (info.st_size > 0) emptyAgain(fileNumber, info);  // opened without emptying it
  kindUnchecked_[fileNumber] = false;
}

// The file is emptied by opening it again with O_TRUNC, which must find the file that was
// looked at. Not with ftruncate: a client of SMB servers (smbnetfs) answers that with EIO,
// after seconds. A name swapped in the moment between the look and this open is refused,
// though the file swapped in is then empty.
void PosixLoadFiles::emptyAgain(int fileNumber, const struct stat& looked) {
  const std::string operation = "create " + names_[fileNumber];
  ::close(fds_[fileNumber]);
  fds_[fileNumber] = -1;
  int fd;
  do {
    fd = ::open(names_[fileNumber].c_str(),
                O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(operation);
  struct stat info {};
  const bool lookedAt = fstat(fd, &info) == 0;
  const int number = errno;
  if (lookedAt && info.st_dev == looked.st_dev && info.st_ino == looked.st_ino) {
    fds_[fileNumber] = fd;
    return;
  }
  ::close(fd);
  if (!lookedAt) {
    errno = number;
    fail(operation);
  }
  throw Failure(EINVAL, "the file changed while it was opened", operation);
}

void PosixLoadFiles::closeAll() {
  for (int& fd : fds_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void createDirectory(const std::string& fileSystemName) {
  if (mkdir(fileSystemName.c_str(), 0777) != 0) fail("make directory " + fileSystemName);
}

void removeEmptyDirectory(const std::string& fileSystemName) {
  if (rmdir(fileSystemName.c_str()) == 0 || errno == ENOTEMPTY || errno == EEXIST) return;
  fail("remove directory " + fileSystemName);
}

void enterDirectory(const std::string& fileSystemName) {
  int fd;
  do {
    fd = open(fileSystemName.c_str(), kDirectoryHandle | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail("enter directory " + fileSystemName);
  const int entered = fchdir(fd);
  const int error = errno;
  ::close(fd);
  errno = error;
  if (entered != 0) fail("enter directory " + fileSystemName);
}

void deleteFiles(std::span<const std::string> fileSystemNames) {
  int deleted = 0;
  for (const std::string& name : fileSystemNames) {
    struct stat info {};
    if (fstatat(AT_FDCWD, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      fail("delete " + name);
    }
    // The passes wrote into whatever was there: a FIFO or a device took the writes.
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) notARegularFile("delete " + name);
    if (unlinkat(AT_FDCWD, name.c_str(), 0) == 0) {
      ++deleted;
    } else if (errno != ENOENT) {
      fail("delete " + name);
    }
  }
  if (deleted == 0) {
    errno = ENOENT;
    fail(fileSystemNames.empty()
             ? std::string("delete")
             : "delete " + fileSystemNames.front() + " to " + fileSystemNames.back());
  }
}

}  // namespace tav49
