// The record files' file system calls on POSIX.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/record_file_access.h"

namespace tav49::record_file_access {

namespace {

Identity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

Look look(const std::string& path) {
  Look found;
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 ||
      (S_ISLNK(status.st_mode) && stat(path.c_str(), &status) != 0)) {
    found.error = strerror(errno);
    return found;
  }
  found.kind = S_ISDIR(status.st_mode)   ? Kind::kFolder
               : S_ISREG(status.st_mode) ? Kind::kRegular
                                         : Kind::kOther;
  if (found.kind == Kind::kRegular) {
    found.identity = identityOf(status);
    found.size = static_cast<std::int64_t>(status.st_size);
  }
  return found;
}

bool folderEntries(const std::string& path, std::vector<FolderEntry>& entries, std::string& error) {
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) {
    error = strerror(errno);
    return false;
  }
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') entries.push_back({entry->d_name, entry->d_type == DT_REG});
  }
  closedir(folder);
  return true;
}

std::string inFolder(const std::string& folder, const std::string& name) {
  return (folder.back() == '/' ? folder : folder + "/") + name;
}

Handle openRegular(const std::string& path, const Identity& looked, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = strerror(errno);
    return kNone;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || identityOf(status) != looked) {
    ::close(fd);
    error = "changed while it was opened";
    return kNone;
  }
  return fd;
}

// Not following a link, opening no terminal and waiting for no writer; then the descriptor
// is looked at, not the name again.
Handle openListed(const std::string& path, Look& found) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return kNone;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return kNone;
  }
  found.kind = Kind::kRegular;
  found.identity = identityOf(status);
  found.size = static_cast<std::int64_t>(status.st_size);
  return fd;
}

std::int64_t readAt(Handle file, char* buffer, std::size_t size, std::int64_t offset,
                    std::string& error) {
  while (true) {
    const ssize_t count = pread(static_cast<int>(file), buffer, size, offset);
    if (count >= 0) return count;
    if (errno == EINTR) continue;
    error = strerror(errno);
    return -1;
  }
}

void close(Handle file) {
  ::close(static_cast<int>(file));
}

}  // namespace tav49::record_file_access
