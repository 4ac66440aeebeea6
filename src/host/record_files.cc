#include "host/record_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/failure.h"

namespace tav49 {
namespace {

constexpr std::size_t kChunk = 1 << 20;

std::string reason(int error) {
  return strerror(error);
}

}  // namespace

RecordFiles::RecordFiles(std::vector<std::string> paths, std::string version, Warn warn)
    : paths_(std::move(paths)),
      version_(std::move(version)),
      warn_(std::move(warn)),
      buffer_(kChunk) {}

RecordFiles::~RecordFiles() {
  for (File& file : files_) close(file);
}

void RecordFiles::close(File& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

// A named path: a file, or a folder whose files are taken in name order.
std::size_t RecordFiles::look() {
  for (const std::string& path : paths_) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
      if (missing_.insert(path).second) warn_(path + ": " + reason(errno) + "; skipped");
      continue;
    }
    if (!S_ISDIR(status.st_mode)) {
      add(path, true);
      continue;
    }
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) {
      if (missing_.insert(path).second) warn_(path + ": " + reason(errno) + "; skipped");
      continue;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    const std::string prefix = path.back() == '/' ? path : path + "/";
    for (const std::string& name : names) add(prefix + name, false);
  }
  return files_.size();
}

// Opens a file not met before. Inside a folder, what is not a regular file (a subfolder,
// a pipe) is passed over without a word; named on the command line, it is reported.
void RecordFiles::add(const std::string& path, bool named) {
  if (known_.count(path) != 0) return;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    known_.insert(path);
    warn_(path + ": " + reason(errno) + "; skipped");
    return;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    known_.insert(path);
    if (named) warn_(path + ": not a regular file; skipped");
    return;
  }
  known_.insert(path);
  File& file = files_.emplace_back();
  file.path = path;
  file.fd = fd;
}

bool RecordFiles::read(File& file, RecordSink& sink, const Warn& warn, std::size_t maxBytes,
                       std::vector<char>& buffer) {
  if (!file.stream) file.stream = std::make_unique<RecordStream>(file.path, version_, sink, warn);
  bool any = false;
  std::size_t left = maxBytes;
  while (file.fd >= 0 && left > 0 && !file.stream->skipped()) {
    const ssize_t count = pread(file.fd, buffer.data(), std::min(left, buffer.size()), file.offset);
    if (count < 0) {
      if (errno == EINTR) continue;
      warn(file.path + ": " + reason(errno) + "; read no further");
      close(file);
      break;
    }
    if (count == 0) break;
    file.offset += count;
    left -= static_cast<std::size_t>(count);
    file.stream->feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    any = true;
  }
  if (file.stream->skipped()) close(file);
  return any;
}

void RecordFiles::readAll(const std::function<RecordSink&(std::size_t)>& sinkFor, unsigned threads,
                          const std::function<void(std::size_t)>& afterFile) {
  const auto readWhole = [&](std::size_t i, const Warn& warn, std::vector<char>& buffer) {
    File& file = files_[i];
    read(file, sinkFor(i), warn, ~std::size_t{0}, buffer);
    file.stream->finish();
    file.stream.reset();
    close(file);
  };
  if (threads <= 1 || files_.size() <= 1) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      readWhole(i, warn_, buffer_);
      afterFile(i);
    }
    return;
  }
  // Each thread takes the next file not yet taken; the sinks are the files' own.
  std::vector<std::vector<std::string>> messages(files_.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    std::vector<char> buffer(kChunk);
    for (std::size_t i = next++; i < files_.size(); i = next++) {
      readWhole(
          i, [&messages, i](const std::string& m) { messages[i].push_back(m); }, buffer);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::min<std::size_t>(threads, files_.size()); ++t)
    pool.emplace_back(work);
  for (std::thread& thread : pool) thread.join();
  for (const auto& fileMessages : messages) {
    for (const std::string& message : fileMessages) warn_(message);
  }
}

bool RecordFiles::readNew(RecordSink& sink, std::size_t maxBytes) {
  look();
  bool any = false;
  for (File& file : files_) {
    if (file.fd < 0) continue;
    struct stat status {};
    if (fstat(file.fd, &status) == 0 && status.st_size < file.offset) {
      warn_(file.path + ": became shorter; read no further");
      close(file);
      continue;
    }
    any = read(file, sink, warn_, maxBytes, buffer_) || any;
  }
  return any;
}

}  // namespace tav49
