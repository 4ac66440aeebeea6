/*
 * Keeps each test file's handle, name and check flag under its file number; INVALID_HANDLE_VALUE
 * marks a number with no open file. An open stores the name, creates the file and, while the flag
 * is set, has it looked at before it is emptied. Later writes and closes find the handle by
 * number. The directory calls and the deletion at the end work from names alone and share none of
 * this state.
 */
#include "host/windows_load_files.h"

#include "base/failure.h"
#include "host/windows_text.h"

namespace tav49 {

void failNotPlain(const std::string& operation) {
  throw Failure(ERROR_BAD_FILE_TYPE, "not a regular file", operation);
}

void WindowsLoadFiles::cannotOpen(int fileNumber) {
  throw Failure(ERROR_INVALID_HANDLE,
                "file number " + std::to_string(fileNumber) + " cannot be opened");
}

HANDLE WindowsLoadFiles::handleOf(int fileNumber) const {
  if (!isFileNumber(fileNumber) || handles_[fileNumber] == INVALID_HANDLE_VALUE) {
    throw Failure(ERROR_INVALID_HANDLE,
                  "file number " + std::to_string(fileNumber) + " is not open");
  }
  return handles_[fileNumber];
}

// The caller has found the number free and stored its name; a handle still in the slot would be
// overwritten and never closed.
void WindowsLoadFiles::openNamed(int fileNumber) {
  const WindowsFileName& name = names_[fileNumber];
  // An open that looks at the kind empties the file only after the look.
  const HANDLE file =
      CreateFileW(name.wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  kindUnchecked_[fileNumber] ? OPEN_ALWAYS : CREATE_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) failLastError("create " + name.shown);
  // Stored before the look, because checkKind takes the handle from the slot and clears the slot
  // when it refuses the file.
  handles_[fileNumber] = file;
  if (kindUnchecked_[fileNumber]) checkKind(fileNumber);
}

void WindowsLoadFiles::checkKind(int fileNumber) {
  const HANDLE file = handles_[fileNumber];
  const std::string operation = "create " + names_[fileNumber].shown;
  // GetFileType returns FILE_TYPE_UNKNOWN for a failure and for a type it cannot tell; clearing
  // the last error first separates the two.
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(file);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) failLastError(operation);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool disk = type == FILE_TYPE_DISK;
  if (disk && !GetFileInformationByHandle(file, &info)) failLastError(operation);
  constexpr DWORD kNotPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  // Frees the number before throwing, so it can be opened again. The error arrives as an argument,
  // read before CloseHandle could change it; a null reason passes it to failWith.
  const auto refuse = [&](DWORD error, const char* reason) {
    CloseHandle(file);
    handles_[fileNumber] = INVALID_HANDLE_VALUE;
    if (reason != nullptr) throw Failure(static_cast<int>(error), reason, operation);
    failWith(error, operation);
  };
  if (!disk || (info.dwFileAttributes & kNotPlain) != 0) {
    refuse(ERROR_BAD_FILE_TYPE, "not a regular file");
  }
  // A hard link would have the writes go to a file elsewhere as well.
  if (info.nNumberOfLinks > 1) refuse(ERROR_BAD_FILE_TYPE, "a file with other links");
  if (!SetEndOfFile(file)) refuse(GetLastError(), nullptr);  // opened at 0: emptied now
  // Reached only when every test passed: a refused file leaves the flag set, and the next open
  // looks again.
  kindUnchecked_[fileNumber] = false;
}

void WindowsLoadFiles::writeTo(HANDLE file, int fileNumber, std::string_view bytes) const {
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    failLastError("write " + names_[fileNumber].shown);
  }
  // Fewer bytes than asked: the disk is full.
  if (written != bytes.size()) failWith(ERROR_DISK_FULL, "write " + names_[fileNumber].shown);
}

void WindowsLoadFiles::write(int fileNumber, std::string_view bytes) {
  writeTo(handleOf(fileNumber), fileNumber, bytes);
}

void WindowsLoadFiles::writeTestLines() {
  for (int line = 1; line <= kLinesPerFile; ++line) {
    for (int k = 1; k <= kTestFileCount; ++k) {
      for (std::string_view piece : kTestLineWrites) writeTo(handles_[k], k, piece);
    }
  }
}

void WindowsLoadFiles::close(int fileNumber) {
  const HANDLE file = handleOf(fileNumber);
  // Cleared before the close, so a CloseHandle that fails cannot leave a handle for closeAll to
  // close a second time.
  handles_[fileNumber] = INVALID_HANDLE_VALUE;
  if (!CloseHandle(file)) failLastError("close " + names_[fileNumber].shown);
}

void WindowsLoadFiles::closeTestFiles() {
  for (int k = 1; k <= kTestFileCount; ++k) close(k);
}

void WindowsLoadFiles::closeAll() {
  for (HANDLE& file : handles_) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
  }
}

void createDirectory(const WindowsFileName& name) {
  if (!CreateDirectoryW(name.wide.c_str(), nullptr)) failLastError("make directory " + name.shown);
}

void removeEmptyDirectory(const WindowsFileName& name) {
  if (RemoveDirectoryW(name.wide.c_str()) || GetLastError() == ERROR_DIR_NOT_EMPTY) return;
  failLastError("remove directory " + name.shown);
}

void enterDirectory(const WindowsFileName& name) {
  const std::string operation = "enter directory " + name.shown;
  // Without FILE_SHARE_DELETE nobody can rename or remove it while it is held.
  const HANDLE directory = CreateFileW(
      name.wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (directory == INVALID_HANDLE_VALUE) failLastError(operation);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool looked = GetFileInformationByHandle(directory, &info) != 0;
  // Each error is copied right after its call, since CloseHandle may change it, and the handle is
  // closed before anything throws. enterError means something only when plain is true.
  const DWORD lookError = GetLastError();
  const bool plain = looked && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                     !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  const bool entered = plain && SetCurrentDirectoryW(name.wide.c_str());
  const DWORD enterError = GetLastError();
  CloseHandle(directory);
  if (!looked) failWith(lookError, operation);
  if (!plain) failWith(ERROR_DIRECTORY, operation);  // "The directory name is invalid"
  if (!entered) failWith(enterError, operation);
}

void deleteFiles(std::span<const WindowsFileName> names) {
  int deleted = 0;
  for (const WindowsFileName& name : names) {
    if (name.wide.empty()) continue;
    const std::string operation = "delete " + name.shown;
    const DWORD attributes = GetFileAttributesW(name.wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) continue;
      failWith(error, operation);
    }
    // A link is deleted itself; a directory or device took the writes, or none went in.
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!link && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
      failNotPlain(operation);
    }
    // A file that vanished since the look is skipped without being counted. With three names and
    // one missing, deleted ends at 2 and the call succeeds; with all three missing it ends at 0
    // and throws.
    if (DeleteFileW(name.wide.c_str())) {
      ++deleted;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      failLastError(operation);
    }
  }
  if (deleted == 0) {
    failWith(ERROR_FILE_NOT_FOUND,
             names.empty() ? std::string("delete")
                           : "delete " + names.front().shown + " to " + names.back().shown);
  }
}

}  // namespace tav49
