#include "base/key_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tav49 {
namespace {

struct KeyCase {
  const char* what;
  std::string bytes;  // appended at once
  std::vector<std::string> keys;
};

std::vector<std::string> takeAll(KeyQueue& queue) {
  std::vector<std::string> keys;
  while (!queue.empty()) keys.push_back(queue.take());
  return keys;
}

TEST(KeyQueue, SplitsBytesIntoKeys) {
  const std::vector<KeyCase> cases = {
      {"plain key", "q", {"q"}},
      {"cursor up", "\x1b[A", {"\x1b[A"}},
      // F4: its last byte must never reach the cycle as an "S" (the shell command).
      {"ESC O S", "\x1bOS", {"\x1bOS"}},
      {"lone ESC", "\x1b", {"\x1b"}},
      {"Alt+x", "\x1bx", {"\x1bx"}},
      {"Alt+q", "\x1bq", {"\x1bq"}},
      {"CSI with parameters", "\x1b[15~", {"\x1b[15~"}},
      {"CSI with two parameters", "\x1b[1;5A", {"\x1b[1;5A"}},
      {"2-byte UTF-8", "\xC3\xA9", {"\xC3\xA9"}},
      {"3-byte UTF-8", "\xE2\x82\xAC", {"\xE2\x82\xAC"}},
      {"4-byte UTF-8", "\xF0\x9F\x98\x80", {"\xF0\x9F\x98\x80"}},
      {"cut-off CSI", "\x1b[", {"\x1b["}},
      {"cut-off CSI parameters", "\x1b[15", {"\x1b[15"}},
      {"cut-off ESC O", "\x1bO", {"\x1bO"}},
      {"cut-off UTF-8", "\xE2\x82", {"\xE2\x82"}},
      {"cut-off 4-byte UTF-8", "\xF0\x9F\x98", {"\xF0\x9F\x98"}},
      {"UTF-8 lead before an ASCII byte", "\xC3q", {"\xC3", "q"}},
      {"stray continuation byte", "\x80q", {"\x80", "q"}},
      {"zero byte", std::string("\0q", 2), {std::string(1, '\0'), "q"}},
      {"several keys in one read",
       "xS\x1b[A\xC3\xA9\x1bOSq\x1b",
       {"x", "S", "\x1b[A", "\xC3\xA9", "\x1bOS", "q", "\x1b"}},
      {"a sequence straight after a sequence", "\x1b[A\x1b[B", {"\x1b[A", "\x1b[B"}},
      {"a sequence of the longest length a key has",
       "\x1b[" + std::string(29, '1') + "~",
       {"\x1b[" + std::string(29, '1') + "~"}},
      // Longer: the first 32 bytes are one key, the rest are read as keys of their own.
      {"a sequence one byte too long",
       "\x1b[" + std::string(30, '1') + "~",
       {"\x1b[" + std::string(30, '1'), "~"}},
      {"a sequence far too long, then a key",
       "\x1b[" + std::string(32, '1') + ";q",
       {"\x1b[" + std::string(30, '1'), "1", "1", ";", "q"}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    KeyQueue queue;
    queue.append(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(takeAll(queue), c.keys);
    EXPECT_EQ(queue.take(), "");
  }
}

TEST(KeyQueue, EmptyQueueGivesNoKey) {
  KeyQueue queue;
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.take(), "");
}

TEST(KeyQueue, KeysOfLaterReadsFollowTheOlderOnes) {
  KeyQueue queue;
  queue.append("ab", 2);
  EXPECT_EQ(queue.take(), "a");
  queue.append("\x1b[A", 3);
  EXPECT_EQ(queue.take(), "b");
  EXPECT_EQ(queue.take(), "\x1b[A");
  EXPECT_TRUE(queue.empty());
  queue.append("Q", 1);
  EXPECT_FALSE(queue.empty());
  EXPECT_EQ(queue.take(), "Q");
  EXPECT_TRUE(queue.empty());
}

TEST(KeyQueue, ThePartOfASequenceThatMayStillComeIsShorterThanAKey) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"\x1b", true},
      {"\x1b[", true},
      {"\x1bO", true},
      {"\x1b[" + std::string(29, '1'), true},  // 31 bytes: the final byte may follow
      {"\x1b[" + std::string(30, '1'), false},
      {"\x1b[" + std::string(3000, '1'), false},
      {"\x1b[1~", false},
      {"\x1bOS", false},
      {"\x1bx", false},
      {"q\x1b", false},
  };
  for (const auto& [bytes, partial] : cases) {
    SCOPED_TRACE(std::to_string(bytes.size()) + " bytes");
    KeyQueue queue;
    queue.append(bytes.data(), bytes.size());
    EXPECT_EQ(queue.onlyPartialEscape(), partial);
  }
}

// ESC [ then "1;" without end, read 4096 bytes at a time as the keyboard reads: when the
// queue is empty or holds only the start of a sequence, and then no key is taken while
// the rest of a sequence may still come. The keys stay short, the queue holds no more
// than one read and the start of one key, and the key typed after the endless sequence
// stops still arrives.
TEST(KeyQueue, ASequenceThatNeverEndsIsBoundedAndTheKeysAfterItArrive) {
  std::string read(4096, ' ');
  for (std::size_t i = 0; i < read.size(); ++i) read[i] = i % 2 == 0 ? '1' : ';';
  const std::string start = "\x1b[" + read.substr(2);
  KeyQueue queue;
  bool started = false;
  std::size_t mostHeld = 0;
  for (int poll = 0; poll < 100000; ++poll) {
    if (queue.empty() || queue.onlyPartialEscape()) {
      const std::string& bytes = started ? read : start;
      queue.append(bytes.data(), bytes.size());
      started = true;
      mostHeld = std::max(mostHeld, queue.held());
      if (queue.onlyPartialEscape()) continue;
    }
    ASSERT_LE(queue.take().size(), 32u);
  }
  EXPECT_LE(mostHeld, read.size() + 32);
  queue.append("q", 1);
  std::vector<std::string> keys = takeAll(queue);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), "q");
}

TEST(KeyQueue, TakenBytesAreDroppedWhenMoreArrive) {
  KeyQueue queue;
  queue.append("abc\x1b[1", 6);
  for (const char* key : {"a", "b", "c"}) EXPECT_EQ(queue.take(), key);
  EXPECT_TRUE(queue.onlyPartialEscape());
  queue.append("5~x", 3);
  EXPECT_EQ(queue.held(), 6u) << "only the sequence and what came after it";
  EXPECT_EQ(takeAll(queue), (std::vector<std::string>{"\x1b[15~", "x"}));
}

// The keyboards' poll: each case a list of what the reads bring, in turn, and the key of
// each poll; the reads made are counted.
TEST(KeyQueue, PollReadsOnlyWithoutAWholeKeyAndASplitSequenceWaitsOnePoll) {
  const struct {
    const char* what;
    std::vector<std::string> reads;
    std::vector<std::string> keys;
    std::size_t readsMade;
  } cases[] = {
      {"F4 split between reads", {"\x1bO", "S"}, {"", "\x1bOS"}, 2},
      {"ESC with nothing after it", {"\x1b", ""}, {"", "\x1b"}, 2},
      {"cut-off CSI, then a key", {"\x1b[1", "5~q"}, {"", "\x1b[15~", "q"}, 2},
      {"keys queued: no read until they are taken", {"ab", ""}, {"a", "b", ""}, 2},
      {"a sequence and a key after it in one read", {"\x1b[Aq"}, {"\x1b[A", "q"}, 1},
      {"nothing arrives", {""}, {""}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyQueue queue;
    std::size_t made = 0;
    const auto read = [&] {
      const std::string& bytes = c.reads.at(made++);
      queue.append(bytes.data(), bytes.size());
      return !bytes.empty();
    };
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < c.keys.size(); ++i) keys.push_back(queue.poll(read));
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(made, c.readsMade);
  }
}

}  // namespace
}  // namespace tav49
