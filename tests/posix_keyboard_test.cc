// The keyboard poll on a pipe: one key per poll, a function key split between two reads is
// still one key, and a sequence that never ends does not swallow the keys after it.
#include "host/posix_keyboard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace tav49 {
namespace {

class KeyboardOnPipe : public ::testing::Test {
 protected:
  KeyboardOnPipe() {
    EXPECT_EQ(pipe(fds_), 0);
    keyboard_.emplace(fds_[0]);
  }
  ~KeyboardOnPipe() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string poll() { return keyboard_->poll(); }

  int fds_[2] = {-1, -1};
  std::optional<PosixKeyboard> keyboard_;
};

TEST_F(KeyboardOnPipe, TakesOneKeyPerPollOldestFirst) {
  EXPECT_EQ(poll(), "");
  type("xq\x1b[A");
  EXPECT_EQ(poll(), "x");
  EXPECT_EQ(poll(), "q");
  EXPECT_EQ(poll(), "\x1b[A");
  EXPECT_EQ(poll(), "");
}

TEST_F(KeyboardOnPipe, FunctionKeySplitAcrossReadsIsOneKey) {
  struct Case {
    std::string first, second, key;
  };
  for (const Case& c : {Case{"\x1bO", "S", "\x1bOS"}, Case{"\x1b", "OS", "\x1bOS"},
                        Case{"\x1b[1", "5~", "\x1b[15~"}}) {
    SCOPED_TRACE(c.key);
    type(c.first);
    EXPECT_EQ(poll(), "");  // the rest may be on its way: no key yet, and never "S"
    type(c.second);
    EXPECT_EQ(poll(), c.key);
    EXPECT_EQ(poll(), "");
  }
}

TEST_F(KeyboardOnPipe, CutOffSequenceWithNothingAfterItIsTakenAtTheNextPoll) {
  type("\x1b");
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(poll(), "\x1b");  // a lone ESC
  type("\x1bO");
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(poll(), "\x1bO");
}

TEST_F(KeyboardOnPipe, ClosedInputGivesNoKeyAfterWhatWasQueued) {
  type("s");
  close(fds_[1]);
  fds_[1] = -1;
  EXPECT_EQ(poll(), "s");
  EXPECT_EQ(poll(), "");
  EXPECT_EQ(poll(), "");
}

// A sequence that never ends is cut into keys of at most the longest length, so the keys
// typed after it still come, one per poll.
TEST_F(KeyboardOnPipe, KeysAfterAnOverlongSequenceStillArrive) {
  std::string garbage = "\x1b[";
  for (int i = 0; i < 15000; ++i) garbage += "1;";
  type(garbage + "q");
  close(fds_[1]);
  fds_[1] = -1;
  std::string key;
  int polls = 0;
  while (key != "q" && polls++ < 40000) {
    key = poll();
    ASSERT_LE(key.size(), KeyQueue::kMaxKeyLength);
  }
  EXPECT_EQ(key, "q") << "after " << polls << " polls";
}

}  // namespace
}  // namespace tav49
