// The record files' file system calls on POSIX.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/record_file_access.h"

namespace tav49::record_file_access {

Look look(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {Kind::kMissing, strerror(errno)};
  return {S_ISDIR(status.st_mode) ? Kind::kFolder : Kind::kOther, {}};
}

bool folderNames(const std::string& path, std::vector<std::string>& names, std::string& error) {
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) {
    error = strerror(errno);
    return false;
  }
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(folder);
  return true;
}

std::string inFolder(const std::string& folder, const std::string& name) {
  return (folder.back() == '/' ? folder : folder + "/") + name;
}

Handle openRegular(const std::string& path, bool& notRegular, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = strerror(errno);
    return kNone;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    notRegular = true;
    return kNone;
  }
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

std::int64_t sizeOf(Handle file) {
  struct stat status {};
  if (fstat(static_cast<int>(file), &status) != 0) return -1;
  return status.st_size;
}

void close(Handle file) {
  ::close(static_cast<int>(file));
}

}  // namespace tav49::record_file_access
