#include "report/record_files.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace tav49 {
namespace {

namespace access = record_file_access;

constexpr std::size_t kChunk = 1 << 20;
// The bytes kept of a file's start: its start line, which names the run by machine,
// process and time, so a file made again or rewritten differs in them.
constexpr std::size_t kHeadBytes = 512;

}  // namespace

RecordFiles::RecordFiles(std::vector<std::string> paths, std::string version, Warn warn)
    : paths_(std::move(paths)),
      version_(std::move(version)),
      warn_(std::move(warn)),
      buffer_(kChunk) {}

std::vector<std::string> RecordFiles::filePaths() const {
  std::vector<std::string> paths;
  for (const File& file : files_) paths.push_back(file.path);
  return paths;
}

// A named path: a file, or a folder whose files are taken in name order.
std::size_t RecordFiles::look() {
  for (File& file : files_) file.gone = true;
  for (const std::string& path : paths_) {
    const access::Look found = access::look(path);
    if (found.kind == access::Kind::kMissing) {
      if (passedOver_.insert(path).second) {
        warn_(path + ": " + found.error + "; skipped");
        lost_ = true;
      }
      continue;
    }
    if (found.kind != access::Kind::kFolder) {
      add(path, found, true);
      continue;
    }
    std::vector<std::string> names;
    std::string error;
    if (!access::folderNames(path, names, error)) {
      if (passedOver_.insert(path).second) {
        warn_(path + ": " + error + "; skipped");
        lost_ = true;
      }
      continue;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string inside = access::inFolder(path, name);
      add(inside, access::look(inside), false);
    }
  }
  return files_.size();
}

// Takes note of a file. Inside a folder, what is not a regular file (a subfolder, a pipe,
// a link to a device) is passed over without a word; named on the command line, it is
// reported. A file already known by another path is passed over.
void RecordFiles::add(const std::string& path, const access::Look& found, bool named) {
  const auto known = byPath_.find(path);
  if (known != byPath_.end()) {
    File& file = files_[known->second];
    if (found.kind != access::Kind::kRegular) return;  // gone: kept as it was
    file.gone = false;
    file.identity = found.identity;
    file.size = found.size;
    return;
  }
  if (found.kind != access::Kind::kRegular) {
    if (named && passedOver_.insert(path).second) {
      warn_(path + ": " +
            (found.kind == access::Kind::kMissing ? found.error : "not a regular file") +
            "; skipped");
      lost_ = true;
    }
    return;
  }
  const bool twice = std::any_of(files_.begin(), files_.end(), [&](const File& file) {
    return !file.gone && file.identity == found.identity;
  });
  if (twice) {
    passedOver_.insert(path);
    return;
  }
  byPath_[path] = files_.size();
  File& file = files_.emplace_back();
  file.path = path;
  file.identity = found.identity;
  file.size = found.size;
  file.gone = false;
}

bool RecordFiles::sameStart(access::Handle handle, const File& file, std::vector<char>& buffer) {
  if (file.head.empty()) return true;
  std::string error;
  const std::int64_t count = access::readAt(handle, buffer.data(), file.head.size(), 0, error);
  return count == static_cast<std::int64_t>(file.head.size()) &&
         std::memcmp(buffer.data(), file.head.data(), file.head.size()) == 0;
}

// A file made again or rewritten: what was read of it is gone, and it is read anew.
void RecordFiles::restart(File& file, const char* how,
                          const std::function<void(const std::string&)>& replaced) {
  warn_(file.path + ": " + how + "; read anew");
  file.lost = file.lost || file.stream->lostAny();
  file.stream.reset();
  file.offset = 0;
  file.head.clear();
  file.rewritten = false;
  file.refused = false;
  replaced(file.path);
}

bool RecordFiles::read(File& file, RecordSink& sink, const Warn& warn, std::size_t maxBytes,
                       std::vector<char>& buffer) {
  if (!file.stream) file.stream = std::make_unique<RecordStream>(file.path, version_, sink, warn);
  if (file.stream->skipped()) return false;
  std::string error;
  const access::Handle handle = access::openRegular(file.path, file.identity, error);
  if (handle == access::kNone) {
    warn(file.path + ": " + error + "; skipped");
    file.lost = true;
    file.refused = true;
    return false;
  }
  if (file.offset > 0 && !sameStart(handle, file, buffer)) {
    file.rewritten = true;
    access::close(handle);
    return false;
  }
  bool any = false;
  std::size_t left = maxBytes;
  while (left > 0 && !file.stream->skipped()) {
    const std::int64_t count =
        access::readAt(handle, buffer.data(), std::min(left, buffer.size()), file.offset, error);
    if (count < 0) {
      warn(file.path + ": " + error + "; read no further");
      file.lost = true;
      break;
    }
    if (count == 0) break;
    const auto bytes = static_cast<std::size_t>(count);
    if (file.head.size() < kHeadBytes &&
        static_cast<std::size_t>(file.offset) == file.head.size()) {
      file.head.append(buffer.data(), std::min(bytes, kHeadBytes - file.head.size()));
    }
    file.offset += count;
    left -= bytes;
    file.stream->feed(std::string_view(buffer.data(), bytes));
    any = true;
  }
  access::close(handle);
  return any;
}

void RecordFiles::readAll(const std::function<RecordSink&(std::size_t)>& sinkFor, unsigned threads,
                          const std::function<void(std::size_t)>& afterFile) {
  const auto readWhole = [&](std::size_t i, const Warn& warn, std::vector<char>& buffer) {
    File& file = files_[i];
    read(file, sinkFor(i), warn, ~std::size_t{0}, buffer);
    file.stream->finish();
    file.lost = file.lost || file.stream->lostAny();
    file.stream.reset();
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

bool RecordFiles::readNew(RecordSink& sink, std::size_t maxBytes,
                          const std::function<void(const std::string&)>& replaced) {
  look();
  bool any = false;
  for (File& file : files_) {
    if (file.gone || (file.refused && file.readIdentity == file.identity)) continue;
    if (file.stream && file.readIdentity != file.identity) {
      restart(file, "made again", replaced);
    } else if (file.stream && file.size < file.offset) {
      restart(file, "rewritten", replaced);
    } else if (file.stream && file.size == file.offset) {
      continue;  // nothing new
    }
    file.readIdentity = file.identity;
    any = read(file, sink, warn_, maxBytes, buffer_) || any;
    if (file.rewritten) {
      restart(file, "rewritten", replaced);
      any = read(file, sink, warn_, maxBytes, buffer_) || any;
    }
  }
  return any;
}

void RecordFiles::finishAll() {
  for (File& file : files_) {
    if (!file.stream) continue;
    file.stream->finish();
    file.lost = file.lost || file.stream->lostAny();
  }
}

bool RecordFiles::lostAny() const {
  return lost_ || std::any_of(files_.begin(), files_.end(), [](const File& file) {
           return file.lost || (file.stream && file.stream->lostAny());
         });
}

}  // namespace tav49
