// The record files named on the command line: files as they are, folders as every
// regular file in them (not in their subfolders, not hidden ones). Nothing but a regular
// file is ever opened, and it is looked at before (a link to a device is passed over);
// one file named twice (a link, "./") is read once. A file is open only while it is read,
// but for records being followed that gained bytes at their latest read, which stay open
// from look to look on a local file system, up to a bound drawn from what the process may
// open; so any number of records can be read with a bounded number of descriptors. Each
// file is read from where its reading stopped, so a record that grows is followed; a file
// deleted and made again, or rewritten, is read anew from its start, as tail -F follows a
// name; new files in a folder are found on the next look. Files that cannot be read are
// named and skipped. Every line of a file goes to the sink given for that file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/record_file_access.h"
#include "report/record_stream.h"

namespace tav49 {

class RecordFiles {
 public:
  RecordFiles(std::vector<std::string> paths, std::string version, Warn warn);
  RecordFiles(const RecordFiles&) = delete;
  RecordFiles& operator=(const RecordFiles&) = delete;
  ~RecordFiles();

  // Finds the files in the paths (those not met before) and returns how many are known;
  // readAll reads those found so far.
  std::size_t look();
  // Reads every file found to its end, once: file i into sinkFor(i), up to `threads` files
  // at a time. File by file in file order, file i's messages come out and `handOn(i)` runs
  // (one file at a time, on any thread): after each piece read of it while it is the first
  // file not read whole, so that what its sink holds can go out as it comes, and once
  // more when it is read whole. With `setAside`, after each piece of a file read ahead
  // `setAside(i)` keeps what its sink holds until its turn and returns the bytes it keeps,
  // and the file waits while it and those before it keep more than its share of
  // `heldAhead`: all of it for the next file to be handed on, half for the one after, and
  // so on, so that the reading ahead is done where it is soonest handed on and what is
  // kept stays under twice `heldAhead` (and a piece a file). An exception on any thread
  // stops them all and comes out of readAll.
  void readAll(const std::function<RecordSink&(std::size_t)>& sinkFor, unsigned threads,
               const std::function<void(std::size_t)>& handOn,
               const std::function<std::size_t(std::size_t)>& setAside = {},
               std::size_t heldAhead = 0);
  // From here on a file is read for its runs alone: their start and end lines
  // (RecordStream::skipIntervals).
  void skipIntervals() { skipIntervals_ = true; }
  // Looks for new files and reads what the records gained since the last look, at most
  // maxBytes of each, into `sink`. A file made again or rewritten is named to `replaced`
  // (its runs so far are gone) and read anew. True when anything was read.
  bool readNew(RecordSink& sink, std::size_t maxBytes,
               const std::function<void(const std::string& source)>& replaced);
  // The files being followed end here: what is still to be said of them is said, and those
  // kept open are closed.
  void finishAll();
  // Something that could be read was not: a file that could not be opened or read, one
  // that is no record of this version, a bad line.
  bool lostAny() const;
  // The files found so far, in the order they are read.
  std::vector<std::string> filePaths() const;

 private:
  struct File {
    std::string path;
    record_file_access::Identity identity;      // of the file as last looked at
    std::int64_t size = 0;                      // as last looked at
    bool gone = false;                          // not there at the last look
    record_file_access::Identity readIdentity;  // of the file the stream has read
    std::int64_t offset = 0;                    // read up to here
    std::string tail;                           // the last bytes read, to tell a file rewritten
    bool rewritten = false;                     // those bytes changed
    bool refused = false;                       // could not be opened: named once
    std::unique_ptr<RecordStream> stream;
    bool lost = false;           // something of it could not be read
    bool grew = false;           // its latest read gained bytes
    bool listed = false;         // at this look its folder's listing stands for a look at it
    bool inFolder = false;       // found through a folder's listing
    std::uint64_t listedAs = 0;  // its number in that latest listing
    // Kept open from look to look while it gains bytes; then its listing (or, named, the
    // look by name) tells whether its name is still this file, and a read whether it
    // was rewritten.
    record_file_access::Handle open = record_file_access::kNone;
    bool keepable = true;  // until its file system says it may not be kept open
  };
  // A named folder as last listed: its names as the system gave them, and in name order
  // their paths, the listing's word that each is a regular file, their numbers, their
  // files_ index.
  struct Listing {
    std::vector<record_file_access::FolderEntry> entries;
    std::vector<std::string> paths;
    std::vector<bool> regular;
    std::vector<std::uint64_t> numbers;
    std::vector<std::size_t> files;
  };
  static constexpr std::size_t kNotRead = ~std::size_t{0};

  void add(const std::string& path, const record_file_access::Look& found, bool named);
  void lookInFolder(Listing& listing, const std::string& folder,
                    std::vector<record_file_access::FolderEntry> entries);
  // A listed file looked at by name, as any other.
  void lookAgain(File& file);
  // Opens a listed file and takes its look from what was opened; kNone when that fails,
  // and then it is looked at by name.
  record_file_access::Handle openListed(File& file);
  // Reads up to maxBytes of the file from where it stopped; the file is open meanwhile
  // (`opened`, when given, is it open already), then closed, or with `kept` left open
  // there (kNone when it could not be opened). `afterPiece` runs after each piece fed;
  // false stops the reading there.
  bool read(File& file, RecordSink& sink, const Warn& warn, std::size_t maxBytes,
            std::vector<char>& buffer,
            record_file_access::Handle opened = record_file_access::kNone,
            const std::function<bool()>& afterPiece = {},
            record_file_access::Handle* kept = nullptr);
  // After a read through `handle`: a file that gained bytes is kept open for the next look
  // when it may be; else it is closed.
  void keepOrClose(File& file, record_file_access::Handle handle, bool gained);
  bool mayKeepOpen(File& file, record_file_access::Handle handle);
  // Closes a file kept open.
  void letGo(File& file);
  void restart(File& file, const char* how,
               const std::function<void(const std::string&)>& replaced);

  std::vector<std::string> paths_;
  std::string version_;
  Warn warn_;
  std::vector<File> files_;
  std::vector<Listing> listings_;              // by paths_ index
  std::map<std::string, std::size_t> byPath_;  // files_ by path
  std::set<std::string> passedOver_;           // paths met that are not read
  bool lost_ = false;                          // a named path that could not be read
  bool skipIntervals_ = false;
  std::vector<char> buffer_;
  std::size_t keptOpen_ = 0;     // files kept open between looks
  std::size_t mayKeepOpen_ = 0;  // at most, once known
  bool knowsMayKeepOpen_ = false;
};

}  // namespace tav49
