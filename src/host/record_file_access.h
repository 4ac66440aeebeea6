// What tav49-report's record reading takes from the file system, one small call each:
// POSIX and Windows each implement these. Errors come back as the system's own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tav49::record_file_access {

// An open record file: a descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;
inline constexpr Handle kNone = -1;

enum class Kind { kMissing, kFolder, kOther };
struct Look {
  Kind kind = Kind::kMissing;
  std::string error;  // when missing
};
// What a named path is, links followed.
Look look(const std::string& path);

// The names in a folder that do not begin with a dot; false with the error when the
// folder cannot be read.
bool folderNames(const std::string& path, std::vector<std::string>& names, std::string& error);
// The path of a name in a folder.
std::string inFolder(const std::string& folder, const std::string& name);

// Opens the file for reading, never waiting (a FIFO) and never taking a terminal. kNone
// with the error when it cannot be opened, or with notRegular set when it is no plain file.
Handle openRegular(const std::string& path, bool& notRegular, std::string& error);
// Reads up to size bytes at offset: the count, 0 at the end, -1 with the error.
std::int64_t readAt(Handle file, char* buffer, std::size_t size, std::int64_t offset,
                    std::string& error);
// The file's size now; -1 when it cannot be told.
std::int64_t sizeOf(Handle file);
void close(Handle file);

}  // namespace tav49::record_file_access
