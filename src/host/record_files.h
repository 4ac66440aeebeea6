// The record files named on the command line: files as they are, folders as every
// regular file in them (not in their subfolders, not hidden ones). Each file is read from
// where its reading stopped, so a record that grows is followed; new files in a folder
// are found on the next look. Files that cannot be read are named and skipped.
// Every line of a file goes to the sink given for that file.
#pragma once

#include <cstdint>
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
  ~RecordFiles();
  RecordFiles(const RecordFiles&) = delete;
  RecordFiles& operator=(const RecordFiles&) = delete;

  // Finds the files in the paths (those not met before) and returns how many are known;
  // readAll reads those found so far.
  std::size_t look();
  // Reads every file found to its end, once, and closes it: file i into sinkFor(i), up to
  // `threads` files at a time. The messages come out in file order; `afterFile(i)` runs
  // after file i when one thread reads.
  void readAll(const std::function<RecordSink&(std::size_t)>& sinkFor, unsigned threads,
               const std::function<void(std::size_t)>& afterFile);
  // Looks for new files and reads what the records gained since the last look, at most
  // maxBytes of each, into `sink`; the files stay open. True when anything was read.
  bool readNew(RecordSink& sink, std::size_t maxBytes);
  // The files found so far, in the order they are read.
  std::vector<std::string> filePaths() const;

 private:
  struct File {
    std::string path;
    record_file_access::Handle handle = record_file_access::kNone;
    std::int64_t offset = 0;
    std::unique_ptr<RecordStream> stream;
  };

  void add(const std::string& path, bool named);
  // Reads up to maxBytes of the file from where it stopped.
  bool read(File& file, RecordSink& sink, const Warn& warn, std::size_t maxBytes,
            std::vector<char>& buffer);
  void close(File& file);

  std::vector<std::string> paths_;
  std::string version_;
  Warn warn_;
  std::vector<File> files_;
  std::set<std::string> known_;    // every path met, read or skipped
  std::set<std::string> missing_;  // named paths already reported as missing
  std::vector<char> buffer_;
};

}  // namespace tav49
