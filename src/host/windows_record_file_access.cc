// The record files' file system calls on Windows. Paths are UTF-8 and become UTF-16;
// a record is opened with every sharing mode, so tav49 can go on appending to it.
#include <windows.h>

#include "host/record_file_access.h"
#include "host/windows_text.h"

namespace tav49::record_file_access {

namespace {

constexpr DWORD kNotRegular = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

// The file's identity and size, when it is a regular file on a disk (none of the
// attributes `refused`).
bool regularFile(HANDLE file, Identity& identity, std::int64_t& size, DWORD refused = kNotRegular) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & refused) != 0) {
    return false;
  }
  identity = {info.dwVolumeSerialNumber,
              static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
  size = static_cast<std::int64_t>(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 |
                                   info.nFileSizeLow);
  return true;
}

}  // namespace

// The attributes first, which do not follow a link; then, opened for its attributes only
// (no reading, no writing), what it is.
Look look(const std::string& path) {
  Look found;
  const std::wstring wide = wideText(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    found.error = systemErrorText(GetLastError());
    return found;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    found.kind = Kind::kFolder;
    return found;
  }
  const HANDLE file =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    found.error = systemErrorText(GetLastError());
    return found;
  }
  found.kind = regularFile(file, found.identity, found.size) ? Kind::kRegular : Kind::kOther;
  CloseHandle(file);
  return found;
}

bool folderEntries(const std::string& path, std::vector<FolderEntry>& entries, std::string& error) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(wideText(inFolder(path, "*")).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    error = systemErrorText(GetLastError());
    return false;
  }
  do {
    if (entry.cFileName[0] != L'.') {
      const bool regular =
          (entry.dwFileAttributes & (kNotRegular | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
      entries.push_back({utf8Text(entry.cFileName), regular});
    }
  } while (FindNextFileW(search, &entry));
  const DWORD ended = GetLastError();
  FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) {
    error = systemErrorText(ended);
    return false;
  }
  return true;
}

std::string inFolder(const std::string& folder, const std::string& name) {
  const char last = folder.back();
  return (last == '\\' || last == '/' || last == ':' ? folder : folder + "\\") + name;
}

Handle openRegular(const std::string& path, const Identity& looked, std::string& error) {
  const HANDLE file = CreateFileW(
      wideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = systemErrorText(GetLastError());
    return kNone;
  }
  Identity identity;
  std::int64_t size = 0;
  if (!regularFile(file, identity, size) || identity != looked) {
    CloseHandle(file);
    error = "changed while it was opened";
    return kNone;
  }
  return reinterpret_cast<Handle>(file);
}

// A link is opened as itself, and refused.
Handle openListed(const std::string& path, Look& found) {
  const HANDLE file = CreateFileW(
      wideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNone;
  if (!regularFile(file, found.identity, found.size, kNotRegular | FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(file);
    return kNone;
  }
  found.kind = Kind::kRegular;
  return reinterpret_cast<Handle>(file);
}

std::int64_t readAt(Handle file, char* buffer, std::size_t size, std::int64_t offset,
                    std::string& error) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD count = 0;
  const DWORD wanted = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, wanted, &count, &at)) {
    const DWORD failure = GetLastError();
    if (failure == ERROR_HANDLE_EOF) return 0;
    error = systemErrorText(failure);
    return -1;
  }
  return count;
}

void close(Handle file) {
  CloseHandle(reinterpret_cast<HANDLE>(file));
}

// A record is opened anew at each look: on many Windows file systems a file deleted while
// it is open keeps its name until it is closed, even with every sharing mode, and tav49
// could not make its record again meanwhile.
std::size_t filesToKeepOpen() {
  return 0;
}

bool keepOpen(Handle) {
  return false;
}

}  // namespace tav49::record_file_access
