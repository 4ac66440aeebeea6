// What tav49-report's record reading takes from the file system, one small call each:
// POSIX and Windows each implement these. Errors come back as the system's own words.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tav49::record_file_access {

// An open record file: a descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;
inline constexpr Handle kNone = -1;

// Which file a path names: the same for every path (a link, "./") to one file.
struct Identity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  auto operator<=>(const Identity&) const = default;
};

enum class Kind { kMissing, kFolder, kRegular, kOther };
struct Look {
  Kind kind = Kind::kMissing;
  std::string error;  // when missing
  Identity identity;  // of a regular file
  std::int64_t size = 0;
};
// What a path is, without opening it (opening a device can have side effects): its own
// type first, without following a link, then for a link what it points to.
Look look(const std::string& path);

// A name in a folder, whether the listing says it is a regular file itself (not a link to
// one; false where the system does not say), and the file's number in the listing (0 where
// the system gives none): a name made again is listed with another number.
struct FolderEntry {
  std::string name;
  bool regular = false;
  std::uint64_t file = 0;
  bool operator==(const FolderEntry&) const = default;
};
// The names in a folder that do not begin with a dot; false with the error when the
// folder cannot be read.
bool folderEntries(const std::string& path, std::vector<FolderEntry>& entries, std::string& error);
// The path of a name in a folder.
std::string inFolder(const std::string& folder, const std::string& name);

// Opens a regular file for reading, never waiting and never taking a terminal; kNone with
// the error when it cannot be opened or is no longer the regular file `looked` at.
Handle openRegular(const std::string& path, const Identity& looked, std::string& error);
// Opens what the path names if that is a regular file itself (not a link to one), never
// waiting and never taking a terminal, and looks at it: kNone when it cannot be opened or
// is no regular file. For a name a listing has just found to be one.
Handle openListed(const std::string& path, Look& found);
// Reads up to size bytes at offset: the count, 0 at the end, -1 with the error.
std::int64_t readAt(Handle file, char* buffer, std::size_t size, std::int64_t offset,
                    std::string& error);
void close(Handle file);

// How many record files may be kept open between looks, leaving ample room for everything
// else the process opens: 0 where none are kept.
std::size_t filesToKeepOpen();
// Readies a file to be kept open between looks, if it may be: where an open file sees
// what is written to it as it is written, its size and bytes, as a file opened anew does
// (a local file system; not a network or FUSE one, whose client may answer an open file
// from what it cached). Its reads then leave its access time alone where the system lets
// them (for the file's owner), so that reading a record just written does not write the
// record's inode too.
bool keepOpen(Handle file);

}  // namespace tav49::record_file_access
