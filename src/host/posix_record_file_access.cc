// The record files' file system calls on POSIX.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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
    if (entry->d_name[0] != '.')
      entries.push_back({entry->d_name, entry->d_type == DT_REG, entry->d_ino});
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

// Half of what may be open, less some for the rest.
std::size_t filesToKeepOpen() {
  constexpr rlim_t kForTheRest = 64;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur > 2 * kForTheRest
             ? static_cast<std::size_t>(limit.rlim_cur / 2 - kForTheRest)
             : 0;
}

// The local file systems a record is likely kept on; on any other (cifs, NFS, FUSE's sshfs
// and smbnetfs, overlays) a file is opened anew at each look. Where the access time cannot
// be left alone, reads update it as any reader's do.
bool keepOpen(Handle file) {
  const int fd = static_cast<int>(file);
  struct statfs system {};
  if (fstatfs(fd, &system) != 0) return false;
  switch (static_cast<unsigned long>(system.f_type)) {
    case EXT4_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
      break;
    default:
      return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NOATIME);
  return true;
}

}  // namespace tav49::record_file_access
