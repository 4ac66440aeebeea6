// gnuplot on Windows: gnuplot.exe from a folder on PATH (never the current folder, which
// may be a share), started with CreateProcessW, the program on its standard input through
// a pipe, its standard output a new file beside the image, renamed over it on success.
// Ctrl-C, Ctrl-Break or the console closing meanwhile removes the new file.
#include <windows.h>

#include <cstring>
#include <vector>

#include "base/failure.h"
#include "host/gnuplot.h"
#include "host/windows_text.h"

namespace tav49 {
namespace {

// The first absolute folder on PATH that holds gnuplot.exe; empty when none does.
std::wstring findGnuplot() {
  const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(needed, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), needed));
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    // Only absolute folders: a relative one would be looked up from the current folder.
    const bool absolute =
        (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) ||
        folder.rfind(L"\\\\", 0) == 0;
    if (!absolute) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    const std::wstring candidate = folder + L"gnuplot.exe";
    const DWORD attributes = GetFileAttributesW(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return candidate;
    }
  }
  return {};
}

// An inheritable copy of a handle, for the child's standard streams.
HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// Everything is sent even when gnuplot stops reading early: its exit status tells why.
void sendAll(HANDLE pipe, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - sent, 1 << 20));
    if (!WriteFile(pipe, bytes.data() + sent, chunk, &count, nullptr)) return;  // it has gone
    sent += count;
  }
}

// The image being made, removed when a console control event ends the program while
// gnuplot draws it. The handler runs on a thread of its own; the file is opened with
// FILE_SHARE_DELETE, so the removal takes even while gnuplot (ended by the same event)
// still holds it: the name goes when the last handle closes. The rename over the old image
// and the removal exclude each other: the one that comes second finds nothing to do.
wchar_t pendingImage[32768];  // the longest path Windows takes; empty: none pending
SRWLOCK pendingLock = SRWLOCK_INIT;

BOOL WINAPI removePendingImage(DWORD) {
  // Kept: the program ends now, and no rename may follow the removal.
  AcquireSRWLockExclusive(&pendingLock);
  if (pendingImage[0] != L'\0') DeleteFileW(pendingImage);
  return FALSE;  // the next handler, or the default one, ends the program
}

class RemovedOnControlEvent {
 public:
  explicit RemovedOnControlEvent(const std::wstring& path) {
    if (path.size() >= std::size(pendingImage)) return;  // no such file can be made anyway
    std::memcpy(pendingImage, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    armed_ = SetConsoleCtrlHandler(removePendingImage, TRUE) != 0;
  }
  ~RemovedOnControlEvent() {
    if (armed_) SetConsoleCtrlHandler(removePendingImage, FALSE);
  }
  RemovedOnControlEvent(const RemovedOnControlEvent&) = delete;
  RemovedOnControlEvent& operator=(const RemovedOnControlEvent&) = delete;

  // The image renamed over `to`; false with the error in GetLastError when the rename
  // failed. After a control event's removal it does not return: the program is ending.
  bool renameOver(const std::wstring& from, const std::wstring& to) {
    AcquireSRWLockExclusive(&pendingLock);
    const bool renamed = MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    const DWORD error = GetLastError();
    if (renamed) pendingImage[0] = L'\0';
    ReleaseSRWLockExclusive(&pendingLock);
    SetLastError(error);
    return renamed;
  }

 private:
  bool armed_ = false;
};

}  // namespace

void runGnuplot(const std::string& program, const std::string& outputPath) {
  const std::wstring gnuplot = findGnuplot();
  if (gnuplot.empty()) {
    throw Failure(ERROR_FILE_NOT_FOUND,
                  "gnuplot not found; install gnuplot and put its bin folder on PATH",
                  "plot " + outputPath);
  }
  const std::wstring output = wideText(outputPath);
  const std::wstring temporary = output + L".tmp" + std::to_wstring(GetCurrentProcessId());
  RemovedOnControlEvent removed(temporary);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE image = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, &inherit,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (image == INVALID_HANDLE_VALUE) failLastError("create " + utf8Text(temporary));
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0) ||
      !SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0)) {
    const DWORD error = GetLastError();
    CloseHandle(image);
    DeleteFileW(temporary.c_str());
    failWith(error, "pipe gnuplot");
  }
  HANDLE errors = inheritable(GetStdHandle(STD_ERROR_HANDLE));

  // Only these three handles reach gnuplot.
  std::vector<HANDLE> handles = {readEnd, image};
  if (errors != nullptr) handles.push_back(errors);
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributeBytes(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = readEnd;
  startup.StartupInfo.hStdOutput = image;
  startup.StartupInfo.hStdError = errors;
  bool listed =
      InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
      UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                handles.size() * sizeof(HANDLE), nullptr, nullptr);
  startup.lpAttributeList = listed ? attributes : nullptr;
  std::wstring commandLine = L"\"" + gnuplot + L"\"";
  PROCESS_INFORMATION child{};
  const bool started = listed && CreateProcessW(gnuplot.c_str(), commandLine.data(), nullptr,
                                                nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                                                nullptr, nullptr, &startup.StartupInfo, &child);
  const DWORD startError = GetLastError();
  if (listed) DeleteProcThreadAttributeList(attributes);
  CloseHandle(readEnd);
  CloseHandle(image);
  if (errors != nullptr) CloseHandle(errors);
  if (!started) {
    CloseHandle(writeEnd);
    DeleteFileW(temporary.c_str());
    failWith(startError, "start " + utf8Text(gnuplot));
  }
  CloseHandle(child.hThread);
  sendAll(writeEnd, program);
  CloseHandle(writeEnd);

  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  WIN32_FILE_ATTRIBUTE_DATA drawn{};
  const bool empty = !GetFileAttributesExW(temporary.c_str(), GetFileExInfoStandard, &drawn) ||
                     (drawn.nFileSizeLow == 0 && drawn.nFileSizeHigh == 0);
  if (status != 0 || empty) {
    DeleteFileW(temporary.c_str());
    throw Failure(ERROR_GEN_FAILURE,
                  status == 0 ? "gnuplot drew no image (" + utf8Text(gnuplot) + ")"
                              : "gnuplot failed (see its messages above)",
                  "plot " + outputPath);
  }
  if (!removed.renameOver(temporary, output)) {
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    failWith(error, "rename " + utf8Text(temporary));
  }
}

}  // namespace tav49
