// The record files' file system calls on Windows. Paths are UTF-8 and become UTF-16;
// a record is opened with every sharing mode, so tav49 can go on appending to it.
#include <windows.h>

#include "host/record_file_access.h"
#include "host/windows_text.h"

namespace tav49::record_file_access {

Look look(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wideText(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return {Kind::kMissing, systemErrorText(GetLastError())};
  return {(attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::kFolder : Kind::kOther, {}};
}

bool folderNames(const std::string& path, std::vector<std::string>& names, std::string& error) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(wideText(inFolder(path, "*")).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    error = systemErrorText(GetLastError());
    return false;
  }
  do {
    if (entry.cFileName[0] != L'.') names.push_back(utf8Text(entry.cFileName));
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

Handle openRegular(const std::string& path, bool& notRegular, std::string& error) {
  const HANDLE file = CreateFileW(
      wideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = systemErrorText(GetLastError());
    return kNone;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    CloseHandle(file);
    notRegular = true;
    return kNone;
  }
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

std::int64_t sizeOf(Handle file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &size)) return -1;
  return size.QuadPart;
}

void close(Handle file) {
  CloseHandle(reinterpret_cast<HANDLE>(file));
}

}  // namespace tav49::record_file_access
