// The keyboard poll on a pipe and on a file: one key per poll, never waiting, and a
// function key split between two reads is still one key.
#include "host/windows_keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tav49 {
namespace {

// Checks the key-by-key reading of a handle by writing raw bytes into it and comparing what
// successive polls return. The fixture joins both ends of an anonymous pipe in one thread, so a
// test's bytes are already waiting when it polls. The last test reads a temporary file instead,
// where the input has a fixed end.
class WindowsKeyboardOnPipe : public ::testing::Test {
 protected:
  WindowsKeyboardOnPipe() {
    EXPECT_TRUE(CreatePipe(&read_, &write_, nullptr, 0));
    // Built here, not in an initializer, because the read handle exists only once CreatePipe has
    // filled it in.
    keyboard_.emplace(read_);
  }
  ~WindowsKeyboardOnPipe() override {
    CloseHandle(read_);
    // Null means the test has already closed the write end; a second close would hit a stale
    // handle.
    if (write_ != nullptr) CloseHandle(write_);
  }
  void type(const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
  }
  std::string poll() { return keyboard_->poll(); }

  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  std::optional<WindowsKeyboard> keyboard_;
};

TEST_F(WindowsKeyboardOnPipe, TakesOneKeyPerPollOldestFirstAndNeverWaits) {
  EXPECT_EQ(poll(), "");  // an empty pipe: no key, and no wait
  // Seven bytes make four keys: two single bytes, a three-byte escape sequence and a two-byte
  // UTF-8 character.
  type("xq\x1b[A\xc3\xa4");
  EXPECT_EQ(poll(), "x");
  EXPECT_EQ(poll(), "q");
  EXPECT_EQ(poll(), "\x1b[A");
  EXPECT_EQ(poll(), "\xc3\xa4");
  EXPECT_EQ(poll(), "");
}

TEST_F(WindowsKeyboardOnPipe, AnEscapeSequenceSplitBetweenReadsIsOneKey) {
  type("\x1b[");
  // The unfinished sequence is held back, not returned as an Escape key.
  EXPECT_EQ(poll(), "");
  type("15~q");
  EXPECT_EQ(poll(), "\x1b[15~");
  EXPECT_EQ(poll(), "q");
}

TEST_F(WindowsKeyboardOnPipe, AClosedPipeGivesTheKeysLeftThenNone) {
  type("s");
  // This is the only write handle, so closing it breaks the pipe, yet the byte already in it stays
  // readable.
  CloseHandle(write_);
  write_ = nullptr;
  EXPECT_EQ(poll(), "s");
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(poll(), "");
}

TEST(WindowsKeyboardOnFile, TakesTheKeysOfTheFileThenNone) {
  wchar_t folder[MAX_PATH];
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  ASSERT_NE(GetTempFileNameW(folder, L"tav", 0, path), 0u);
  // GetTempFileNameW has already created the file, hence CREATE_ALWAYS; closing the handle deletes
  // it.
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "xq", 2, &written, nullptr));
  // The write left the file position at 2, the end; without the rewind the first poll would find
  // nothing.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  WindowsKeyboard keyboard(file);
  EXPECT_EQ(keyboard.poll(), "x");
  EXPECT_EQ(keyboard.poll(), "q");
  EXPECT_EQ(keyboard.poll(), "");
  CloseHandle(file);
}

}  // namespace
}  // namespace tav49
