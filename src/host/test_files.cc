/*
 * Turns failed file work into a Failure that carries the errno and a text naming the step, and
 * does the directory work: making, entering and clearing out. A refused file number made no system
 * call, so EBADF is supplied for it.
 */
#include "host/test_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "screen/failure.h"

namespace tav49 {
namespace {

[[noreturn]] void fail(const std::string& what) {
  // Copied first, since building the message may change errno.
  const int number = errno;
  throw Failure(number, what + ": " + strerror(number));
}

}  // namespace

void TestFiles::notOpen(int fileNumber) {
  throw Failure(EBADF, "file number " + std::to_string(fileNumber) + " is not open");
}

void TestFiles::cannotOpen(int fileNumber) {
  throw Failure(EBADF, "file number " + std::to_string(fileNumber) + " cannot be opened");
}

void TestFiles::openFailed(const std::string& hostName) {
  fail("create " + hostName);
}

void TestFiles::writeFailed(int fileNumber, ssize_t written) {
  if (written >= 0) errno = ENOSPC;  // fewer bytes than asked: the disk is full
  fail("write file " + std::to_string(fileNumber));
}

void TestFiles::closeFailed(int fileNumber) {
  fail("close file " + std::to_string(fileNumber));
}

void TestFiles::closeAll() {
  for (int& fd : fds_) {
    if (fd >= 0) ::close(fd);
    // Marked closed, so a second closeAll finds nothing to close.
    fd = -1;
  }
}

void makeDirectory(const std::string& hostName) {
  if (mkdir(hostName.c_str(), 0777) != 0) fail("make directory " + hostName);
}

void changeDirectory(const std::string& hostName) {
  if (chdir(hostName.c_str()) != 0) fail("change directory to " + hostName);
}

void deleteExtensionlessFiles() {
  // Closes the directory on each way out, a throw from fail included.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
  if (!dir) fail("read the current directory");
  int deleted = 0;
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) fail("read the current directory");
      break;
    }
    const char* name = entry->d_name;
    if (strchr(name, '.') != nullptr) continue;  // also skips "." and ".."
    bool regular = entry->d_type == DT_REG;
    // Some file systems give no type here, so the entry itself is examined; a symbolic link is not
    // followed and does not count as regular.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      regular =
          fstatat(dirfd(dir.get()), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    }
    if (!regular) continue;
    if (unlinkat(dirfd(dir.get()), name, 0) != 0) fail(std::string("delete ") + name);
    ++deleted;
  }
  if (deleted == 0) {
    // No call has failed at this point, so fail needs an errno set by hand.
    errno = ENOENT;
    fail("delete *.: no file matches");
  }
}

}  // namespace tav49
