/*
 * Collects record files from the given paths and feeds their bytes, in order, to a RecordStream
 * per file, which gets the sink. look() fills the list of open files, and a file's offset carries
 * its reading position from one call to the next. readAll() takes the list as it stands, so look()
 * has to run first; readNew() looks again by itself and can be called repeatedly to follow files
 * that grow.
 */
#include "host/record_files.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace tav49 {
namespace {

namespace access = record_file_access;

constexpr std::size_t kChunk = 1 << 20;

}  // namespace

RecordFiles::RecordFiles(std::vector<std::string> paths, std::string version, Warn warn)
    : paths_(std::move(paths)),
      version_(std::move(version)),
      warn_(std::move(warn)),
      buffer_(kChunk) {}

RecordFiles::~RecordFiles() {
  for (File& file : files_) close(file);
}

// The entry stays in the list with no handle, so the indexes of the other files hold and a second
// close does nothing.
void RecordFiles::close(File& file) {
  if (file.handle != access::kNone) access::close(file.handle);
  file.handle = access::kNone;
}

std::vector<std::string> RecordFiles::filePaths() const {
  std::vector<std::string> paths;
  for (const File& file : files_) paths.push_back(file.path);
  return paths;
}

// A named path: a file, or a folder whose files are taken in name order.
std::size_t RecordFiles::look() {
  for (const std::string& path : paths_) {
    const access::Look found = access::look(path);
    if (found.kind == access::Kind::kMissing) {
      // The insert succeeds only the first time, so repeated looks warn once per path while still
      // trying it again: a file that turns up later is read.
      if (missing_.insert(path).second) warn_(path + ": " + found.error + "; skipped");
      continue;
    }
    if (found.kind != access::Kind::kFolder) {
      add(path, true);
      continue;
    }
    std::vector<std::string> names;
    std::string error;
    if (!access::folderNames(path, names, error)) {
      if (missing_.insert(path).second) warn_(path + ": " + error + "; skipped");
      continue;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) add(access::inFolder(path, name), false);
  }
  return files_.size();
}

// Opens a file not met before. Inside a folder, what is not a regular file (a subfolder,
// a pipe) is passed over without a word; named on the command line, it is reported.
void RecordFiles::add(const std::string& path, bool named) {
  if (known_.count(path) != 0) return;
  // Noted before the open, so a path that fails is neither tried nor reported again at the next
  // look.
  known_.insert(path);
  bool notRegular = false;
  std::string error;
  const access::Handle handle = access::openRegular(path, notRegular, error);
  if (handle == access::kNone) {
    if (!notRegular) {
      warn_(path + ": " + error + "; skipped");
    } else if (named) {
      warn_(path + ": not a regular file; skipped");
    }
    return;
  }
  File& file = files_.emplace_back();
  file.path = path;
  file.handle = handle;
}

bool RecordFiles::read(File& file, RecordSink& sink, const Warn& warn, std::size_t maxBytes,
                       std::vector<char>& buffer) {
  if (!file.stream) file.stream = std::make_unique<RecordStream>(file.path, version_, sink, warn);
  bool any = false;
  std::size_t left = maxBytes;
  // The limit is per file and call: with 1.5 MiB allowed and full reads, the 1 MiB buffer gives
  // one read of 1 MiB and one of 0.5 MiB.
  while (file.handle != access::kNone && left > 0 && !file.stream->skipped()) {
    std::string error;
    const std::int64_t count = access::readAt(file.handle, buffer.data(),
                                              std::min(left, buffer.size()), file.offset, error);
    if (count < 0) {
      warn(file.path + ": " + error + "; read no further");
      close(file);
      break;
    }
    // The end for now: the handle stays open, and a later call goes on from the offset.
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
  // Each increment hands out an index once: with three files and two threads, 0, 1 and 2 are read,
  // and drawing 3 or 4 ends a thread. sinkFor is called on these threads, so it must bear
  // concurrent calls.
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
  // Each file's messages were written by one thread alone, without a lock; after the joins they go
  // out in file order, from the calling thread.
  for (const auto& fileMessages : messages) {
    for (const std::string& message : fileMessages) warn_(message);
  }
}

bool RecordFiles::readNew(RecordSink& sink, std::size_t maxBytes) {
  look();
  bool any = false;
  for (File& file : files_) {
    if (file.handle == access::kNone) continue;
    const std::int64_t size = access::sizeOf(file.handle);
    if (size >= 0 && size < file.offset) {
      warn_(file.path + ": became shorter; read no further");
      close(file);
      continue;
    }
    // read() stands before the ||, or the first file with news would keep the later ones from
    // being read.
    any = read(file, sink, warn_, maxBytes, buffer_) || any;
  }
  return any;
}

}  // namespace tav49
