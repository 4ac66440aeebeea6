#include "report/record_files.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace tav49 {
namespace {

namespace access = record_file_access;

constexpr std::size_t kChunk = 1 << 20;
// The bytes kept of the end of what was read of a file, to tell a file rewritten: a line
// or more of the record, which a rewritten one (another run's times) differs in.
constexpr std::size_t kTailBytes = 512;

}  // namespace

RecordFiles::RecordFiles(std::vector<std::string> paths, std::string version, Warn warn)
    : paths_(std::move(paths)),
      version_(std::move(version)),
      warn_(std::move(warn)),
      listings_(paths_.size()),
      buffer_(kChunk) {}

RecordFiles::~RecordFiles() {
  for (File& file : files_) letGo(file);
}

std::vector<std::string> RecordFiles::filePaths() const {
  std::vector<std::string> paths;
  for (const File& file : files_) paths.push_back(file.path);
  return paths;
}

// A named path: a file, or a folder whose files are taken in name order.
std::size_t RecordFiles::look() {
  for (File& file : files_) {
    file.gone = true;
    file.listed = false;
  }
  for (std::size_t p = 0; p < paths_.size(); ++p) {
    const std::string& path = paths_[p];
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
    std::vector<access::FolderEntry> entries;
    entries.reserve(listings_[p].entries.size());  // as many as the last time, most likely
    std::string error;
    if (!access::folderEntries(path, entries, error)) {
      if (passedOver_.insert(path).second) {
        warn_(path + ": " + error + "; skipped");
        lost_ = true;
      }
      continue;
    }
    lookInFolder(listings_[p], path, std::move(entries));
  }
  return files_.size();
}

// The names of a folder in name order. A regular file that the listing names as before and
// that gained bytes at its latest read (a record being written) is looked at only when it
// is opened to be read, not by name first: one system call less for each. The rest, and
// every file whenever a name is to be told from the files read, is looked at by name. A file
// kept open is one such record: its listing as before says its name is still that file.
void RecordFiles::lookInFolder(Listing& listing, const std::string& folder,
                               std::vector<access::FolderEntry> entries) {
  if (entries != listing.entries) {
    std::vector<std::size_t> order(entries.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return entries[a].name < entries[b].name; });
    listing = {};
    for (const std::size_t k : order) {
      listing.paths.push_back(access::inFolder(folder, entries[k].name));
      listing.regular.push_back(entries[k].regular);
      listing.numbers.push_back(entries[k].file);
    }
    listing.files.assign(order.size(), kNotRead);
    listing.entries = std::move(entries);
  }
  for (std::size_t k = 0; k < listing.paths.size(); ++k) {
    std::size_t& index = listing.files[k];
    if (index != kNotRead && listing.regular[k]) {
      File& file = files_[index];
      if (file.grew && file.stream && !file.refused) {
        file.gone = false;
        file.listed = true;
        continue;
      }
    }
    add(listing.paths[k], access::look(listing.paths[k]), false);
    if (index == kNotRead) {
      const auto known = byPath_.find(listing.paths[k]);
      if (known == byPath_.end()) continue;
      index = known->second;
    }
    files_[index].inFolder = true;
    files_[index].listedAs = listing.numbers[k];
  }
}

void RecordFiles::lookAgain(File& file) {
  file.listed = false;
  file.gone = true;
  add(file.path, access::look(file.path), false);
}

access::Handle RecordFiles::openListed(File& file) {
  access::Look found;
  const access::Handle handle = access::openListed(file.path, found);
  if (handle == access::kNone) {
    lookAgain(file);
    return handle;
  }
  file.listed = false;
  file.identity = found.identity;
  file.size = found.size;
  return handle;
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
  // A file taken by its listing is looked at by name now, so that it is told by what it
  // is now.
  for (File& file : files_) {
    if (file.listed) lookAgain(file);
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

// A file made again or rewritten: what was read of it is gone, and it is read anew.
void RecordFiles::restart(File& file, const char* how,
                          const std::function<void(const std::string&)>& replaced) {
  warn_(file.path + ": " + how + "; read anew");
  file.lost = file.lost || file.stream->lostAny();
  file.stream.reset();
  file.offset = 0;
  file.tail.clear();
  file.rewritten = false;
  file.refused = false;
  replaced(file.path);
}

// Each read takes, with what the file gained, the last bytes already read before it: the
// same bytes there say the file goes on from where its reading stopped; other bytes, that
// it was rewritten. A read shorter than asked for is the end of the file, so a look at a
// record that gained a line is one read.
bool RecordFiles::read(File& file, RecordSink& sink, const Warn& warn, std::size_t maxBytes,
                       std::vector<char>& buffer, access::Handle opened,
                       const std::function<bool()>& afterPiece, access::Handle* kept) {
  if (!file.stream) file.stream = std::make_unique<RecordStream>(file.path, version_, sink, warn);
  if (file.stream->skipped()) {
    if (kept != nullptr) {
      *kept = opened;
    } else if (opened != access::kNone) {
      access::close(opened);
    }
    return false;
  }
  std::string error;
  const access::Handle handle =
      opened != access::kNone ? opened : access::openRegular(file.path, file.identity, error);
  if (handle == access::kNone) {
    warn(file.path + ": " + error + "; skipped");
    file.lost = true;
    file.refused = true;
    if (kept != nullptr) *kept = access::kNone;
    return false;
  }
  bool any = false;
  std::size_t left = maxBytes;
  while (left > 0 && !file.stream->skipped()) {
    const std::size_t overlap = file.tail.size();
    const std::size_t asked = std::min(left, buffer.size() - overlap) + overlap;
    const std::int64_t count = access::readAt(
        handle, buffer.data(), asked, file.offset - static_cast<std::int64_t>(overlap), error);
    if (count < 0) {
      warn(file.path + ": " + error + "; read no further");
      file.lost = true;
      break;
    }
    const auto got = static_cast<std::size_t>(count);
    if (got < overlap || std::memcmp(buffer.data(), file.tail.data(), overlap) != 0) {
      file.rewritten = true;
      break;
    }
    const std::size_t bytes = got - overlap;
    if (bytes == 0) break;
    file.offset += static_cast<std::int64_t>(bytes);
    left -= bytes;
    const std::size_t kept = std::min(got, kTailBytes);
    file.tail.assign(buffer.data() + got - kept, kept);
    file.stream->feed(std::string_view(buffer.data() + overlap, bytes));
    any = true;
    if (got < asked) break;  // the end of the file
    if (afterPiece && !afterPiece()) break;
  }
  if (kept != nullptr) {
    *kept = handle;
  } else {
    access::close(handle);
  }
  return any;
}

void RecordFiles::keepOrClose(File& file, access::Handle handle, bool gained) {
  if (handle == file.open) {
    if (!gained) letGo(file);
  } else if (handle != access::kNone) {
    if (gained && mayKeepOpen(file, handle)) {
      file.open = handle;
      ++keptOpen_;
    } else {
      access::close(handle);
    }
  }
}

// Within the bound, on a file system where an open file follows the file, and in a folder
// only when the listing numbers the name as this file: so an unchanged listing, later,
// says the name is still this file.
bool RecordFiles::mayKeepOpen(File& file, access::Handle handle) {
  if (!knowsMayKeepOpen_) {
    mayKeepOpen_ = access::filesToKeepOpen();
    knowsMayKeepOpen_ = true;
  }
  if (keptOpen_ >= mayKeepOpen_) return false;
  if (file.inFolder && (file.listedAs == 0 || file.listedAs != file.identity.file)) return false;
  file.keepable = file.keepable && access::keepOpen(handle);
  return file.keepable;
}

void RecordFiles::letGo(File& file) {
  if (file.open == access::kNone) return;
  access::close(file.open);
  file.open = access::kNone;
  --keptOpen_;
}

void RecordFiles::readAll(const std::function<RecordSink&(std::size_t)>& sinkFor, unsigned threads,
                          const std::function<void(std::size_t)>& handOn,
                          const std::function<std::size_t(std::size_t)>& setAside,
                          std::size_t heldAhead) {
  // Each thread takes the next file not yet taken, into the file's own sink, and keeps its
  // messages. The thread of the first file not yet read whole hands it on after each
  // piece; whichever thread finishes that file hands it on, with those after it that are
  // done, in file order. A file is taken only within a window of the first not handed on,
  // so a slow file holds back few finished ones.
  const std::size_t count = files_.size();
  const std::size_t window = static_cast<std::size_t>(threads) + 1;
  std::vector<std::vector<std::string>> messages(count);
  std::vector<std::size_t> heldOf(count, 0);  // as last told, while read ahead
  std::vector<bool> done(count, false);
  std::mutex mutex;
  std::condition_variable moved;  // a file handed on, or a failure
  std::size_t next = 0;           // the next file to take
  std::size_t firstOpen = 0;      // the first file not handed on whole
  std::exception_ptr failure;     // the first thrown; it stops every thread
  const auto stop = [&](std::unique_lock<std::mutex>& lock) {
    if (!lock.owns_lock()) lock.lock();
    if (!failure) failure = std::current_exception();
    next = count;
    firstOpen = count;  // nothing more is handed on
    moved.notify_all();
  };
  // Under the lock: file i's messages out, and what it held no longer counted ahead.
  const auto takeTurn = [&](std::size_t i) {
    for (const std::string& message : messages[i]) warn_(message);
    messages[i].clear();
    heldOf[i] = 0;
  };
  // What the files read ahead up to file i hold.
  const auto heldUpTo = [&](std::size_t i) {
    std::size_t sum = 0;
    for (std::size_t k = firstOpen; k <= i && k < count; ++k) sum += heldOf[k];
    return sum;
  };
  // After a piece of file i: its turn, or a wait while too much is held ahead.
  const auto afterPiece = [&](std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex);
    try {
      if (firstOpen != i && setAside) {
        lock.unlock();
        const std::size_t kept = setAside(i);
        lock.lock();
        heldOf[i] = kept;
        const auto share = [&] {
          return heldAhead >> std::min<std::size_t>(i - firstOpen - 1, 63);
        };
        moved.wait(lock, [&] { return firstOpen == i || heldUpTo(i) <= share() || failure; });
      }
      if (failure || firstOpen != i) return !failure;
      takeTurn(i);
      lock.unlock();
      handOn(i);  // alone: no file after it is handed on before it is read whole
      return true;
    } catch (...) {
      stop(lock);
      return false;
    }
  };
  const auto work = [&] {
    std::vector<char> buffer(kChunk);
    std::unique_lock<std::mutex> lock(mutex);
    try {
      while (true) {
        moved.wait(lock, [&] { return next < firstOpen + window || next >= count; });
        if (next >= count) break;
        const std::size_t i = next++;
        lock.unlock();
        File& file = files_[i];
        RecordSink& sink = sinkFor(i);
        const Warn keep = [&messages, i](const std::string& m) { messages[i].push_back(m); };
        file.stream = std::make_unique<RecordStream>(file.path, version_, sink, keep);
        if (skipIntervals_) file.stream->skipIntervals();
        read(file, sink, keep, ~std::size_t{0}, buffer, access::kNone,
             [&] { return afterPiece(i); });
        file.stream->finish();
        file.lost = file.lost || file.stream->lostAny();
        file.stream.reset();
        lock.lock();
        if (failure) break;
        done[i] = true;
        for (; firstOpen < count && done[firstOpen]; ++firstOpen) {
          takeTurn(firstOpen);
          handOn(firstOpen);
        }
        moved.notify_all();
      }
    } catch (...) {
      stop(lock);
    }
  };
  const std::size_t threadCount = std::min<std::size_t>(threads, count);
  if (threadCount <= 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threadCount; ++t) pool.emplace_back(work);
    for (std::thread& thread : pool) thread.join();
  }
  if (failure) std::rethrow_exception(failure);
}

bool RecordFiles::readNew(RecordSink& sink, std::size_t maxBytes,
                          const std::function<void(const std::string&)>& replaced) {
  look();
  bool any = false;
  for (File& file : files_) {
    // A file kept open that its listing stands for has no size looked at: the read tells
    // whether it gained bytes or was rewritten.
    const bool sized = file.open == access::kNone || !file.listed;
    const access::Handle opened =
        file.listed && file.open == access::kNone ? openListed(file) : access::kNone;
    if (file.gone || (file.refused && file.readIdentity == file.identity)) {
      letGo(file);
      continue;
    }
    if (file.stream && file.readIdentity != file.identity) {
      letGo(file);  // the file its name was
      restart(file, "made again", replaced);
    } else if (file.stream && sized && file.size < file.offset) {
      restart(file, "rewritten", replaced);
    } else if (file.stream && sized && file.size == file.offset) {
      if (opened != access::kNone) access::close(opened);
      letGo(file);
      file.grew = false;
      continue;  // nothing new
    }
    file.readIdentity = file.identity;
    access::Handle handle = file.open != access::kNone ? file.open : opened;
    bool gained = read(file, sink, warn_, maxBytes, buffer_, handle, {}, &handle);
    if (file.rewritten) {
      restart(file, "rewritten", replaced);
      gained = read(file, sink, warn_, maxBytes, buffer_, handle, {}, &handle) || gained;
    }
    keepOrClose(file, handle, gained);
    file.grew = gained;
    any = gained || any;
  }
  return any;
}

void RecordFiles::finishAll() {
  for (File& file : files_) {
    letGo(file);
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
