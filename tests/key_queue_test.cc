#include "host/key_queue.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tav49
