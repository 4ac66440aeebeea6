/*
 * Delivers keys without waiting for one, whatever standard input turns out to be. The constructor
 * sorts the handle into console, pipe, file or nothing, and poll follows that choice: console
 * events become UTF-8 keys in keys_, bytes from a pipe or file go through queue_. handOver and
 * takeBack switch a console between the modes found at the start and the program's own.
 */
#include "host/windows_keyboard.h"

#include <algorithm>
#include <array>

#include "host/windows_ending.h"
#include "host/windows_text.h"

namespace tav49 {
namespace {

// Line input and echo are left out, so a key arrives as it is pressed and is not printed.
// Processed input keeps Ctrl-C going to the control handler; window input makes resize events
// arrive.
constexpr DWORD kProgramMode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
constexpr std::size_t kEventsPerRead = 64;
constexpr WORD kMaxRepeats = 64;

}  // namespace

WindowsKeyboard::WindowsKeyboard() : WindowsKeyboard(GetStdHandle(STD_INPUT_HANDLE)) {}

WindowsKeyboard::WindowsKeyboard(HANDLE input) : in_(input) {
  if (in_ == nullptr || in_ == INVALID_HANDLE_VALUE) {
    ended_ = true;  // no standard input at all: never a key
    return;
  }
  if (GetConsoleMode(in_, &savedMode_)) {
    kind_ = Kind::kConsole;
    // Noted before takeBack changes the modes, so an ending restores the ones found here.
    ending::noteInput(in_, savedMode_);
    takeBack();
    return;
  }
  switch (GetFileType(in_)) {
    case FILE_TYPE_PIPE:
      kind_ = Kind::kPipe;
      break;
    case FILE_TYPE_DISK:
      kind_ = Kind::kFile;
      break;
    default:
      ended_ = true;  // a device that is no console (NUL, a port): nothing to wait for
  }
}

void WindowsKeyboard::handOver() {
  if (kind_ == Kind::kConsole && !SetConsoleMode(in_, savedMode_)) {
    failLastError("give back the console input modes");
  }
}

void WindowsKeyboard::takeBack() {
  if (kind_ == Kind::kConsole && !SetConsoleMode(in_, kProgramMode)) {
    failLastError("set the console input modes");
  }
}

bool WindowsKeyboard::takeResize() {
  const bool resized = resized_;
  resized_ = false;
  return resized;
}

std::string WindowsKeyboard::poll() {
  if (kind_ == Kind::kConsole) {
    if (keys_.empty()) readConsole();
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  return queue_.poll([&] { return !ended_ && readBytes(); });
}

void WindowsKeyboard::readConsole() {
  // A zero wait only asks whether input is there; ReadConsoleInputW would block on an empty
  // buffer.
  if (WaitForSingleObject(in_, 0) != WAIT_OBJECT_0) return;
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(in_, &waiting)) failLastError("read the console input");
  if (waiting == 0) return;
  std::array<INPUT_RECORD, kEventsPerRead> events{};
  DWORD count = 0;
  const DWORD wanted = std::min<DWORD>(waiting, events.size());
  if (!ReadConsoleInputW(in_, events.data(), wanted, &count)) {
    failLastError("read the console input");
  }
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& event = events[i];
    if (event.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      resized_ = true;
      continue;
    }
    if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) continue;
    const wchar_t ch = event.Event.KeyEvent.uChar.UnicodeChar;
    if (ch == 0) continue;  // a key without a character: Shift, F1, an arrow
    if (ch >= 0xD800 && ch < 0xDC00) {
      highSurrogate_ = ch;  // the low half follows in the next event
      continue;
    }
    std::wstring character;
    // U+1F600 comes as two events: 0xD83D is kept above, and 0xDE00 is joined to it here. A high
    // half followed by an ordinary character is dropped.
    if (ch >= 0xDC00 && ch < 0xE000 && highSurrogate_ != 0) character += highSurrogate_;
    character += ch;
    highSurrogate_ = 0;
    // A repeat count is bounded as a read is: the queue holds what one read brings.
    const std::string key = utf8Text(character);
    // A count of 0 still gives one key; 200 gives 64.
    const WORD repeats = std::clamp<WORD>(event.Event.KeyEvent.wRepeatCount, 1, kMaxRepeats);
    for (WORD n = 0; n < repeats; ++n) keys_.push_back(key);
  }
}

bool WindowsKeyboard::readBytes() {
  // Stands for a file. For a pipe the peek replaces it: with 10 bytes waiting, 10 are asked for,
  // so the read does not block.
  DWORD available = 4096;
  if (kind_ == Kind::kPipe) {
    if (!PeekNamedPipe(in_, nullptr, 0, nullptr, &available, nullptr)) {
      ended_ = true;  // the writer has closed it
      return false;
    }
    if (available == 0) return false;
  }
  std::array<char, 4096> bytes{};
  DWORD count = 0;
  const DWORD wanted = std::min<DWORD>(available, bytes.size());
  // Zero bytes is the end of a file. ended_ is not cleared again, so later polls do not read.
  if (!ReadFile(in_, bytes.data(), wanted, &count, nullptr) || count == 0) {
    ended_ = true;
    return false;
  }
  queue_.append(bytes.data(), count);
  return true;
}

}  // namespace tav49
