// Text from a record made safe to show: invisible and direction-changing characters named,
// control bytes as "?", columns measured and long texts cut.
#include "report/display_text.h"

#include <gtest/gtest.h>

namespace tav49 {
namespace {

TEST(DisplayText, ShowsInvisibleAndDirectionChangingCharactersAndMeasuresColumns) {
  const struct {
    const char* in;
    const char* shown;
    std::size_t columns;  // of the text shown
  } cases[] = {
      {"WS1", "WS1", 3},
      {"\xE6\xB8\xAC\xE8\xA9\xA6\xE6\xA9\x9F", "\xE6\xB8\xAC\xE8\xA9\xA6\xE6\xA9\x9F",
       6},                                              // 測試機
      {"e\xCC\x81t\xC3\xA9", "e\xCC\x81t\xC3\xA9", 3},  // a combining acute takes no column
      {"\xEF\xBC\xB7\xEF\xBC\xB3", "\xEF\xBC\xB7\xEF\xBC\xB3", 4},  // fullwidth WS
      {"WS1\xE2\x80\x8B", "WS1<U+200B>", 11},                       // zero-width space
      {"\xE2\x80\xAE"
       "1SW",
       "<U+202E>1SW", 11},  // right-to-left override
      {"a\xE2\x81\xA6"
       "b\xE2\x81\xA9",
       "a<U+2066>b<U+2069>", 18},            // isolates
      {"\xEF\xBB\xBFWS", "<U+FEFF>WS", 10},  // a byte order mark
      {"\xCC\x81WS", "<U+0301>WS", 10},      // a mark with nothing before it
      {"x\x1b]0;T\x07", "x?]0;T?", 7},
      {"\xC2\x9B"
       "2J\xFF",
       "?2J?", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(printableText(c.in), c.shown);
    EXPECT_EQ(displayWidth(printableText(c.in)), c.columns);
  }
  EXPECT_EQ(fittedText("ABCDEFGHIJKLMN", 12), "ABCDEFGHIJK\xE2\x80\xA6");
  EXPECT_EQ(fittedText("ABCDEFGHIJKL", 12), "ABCDEFGHIJKL");
  // Wide characters are cut whole: five of them fill ten columns, the sixth would not fit.
  EXPECT_EQ(fittedText("\xE6\xB8\xAC\xE6\xB8\xAC"
                       "\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC",
                       12),
            "\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC\xE6\xB8\xAC\xE2\x80\xA6");
}

// Milliseconds from microseconds at every width, around each of the writer's cases (one
// digit, two, a hundred and more), up to the largest a 64-bit count holds.
TEST(DisplayText, WritesMillisecondsWithThreeDecimalsAtEveryWidth) {
  const struct {
    std::uint64_t micros;
    const char* text;
  } cases[] = {
      {0, "0.000"},
      {7, "0.007"},
      {999, "0.999"},
      {1000, "1.000"},
      {9999, "9.999"},
      {10000, "10.000"},
      {12034, "12.034"},
      {99999, "99.999"},
      {100000, "100.000"},
      {100001, "100.001"},
      {123456789, "123456.789"},
      {18446744073709551615u, "18446744073709551.615"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.micros);
    EXPECT_EQ(millisecondsText(c.micros), c.text);
    char text[kMillisecondsTextBytes + 1];
    text[kMillisecondsTextBytes] = '#';
    char* end = putMillisecondsText(text, c.micros);
    EXPECT_EQ(std::string(text, end), c.text);
    EXPECT_EQ(text[kMillisecondsTextBytes], '#');  // nothing beyond the room it has
  }
}

}  // namespace
}  // namespace tav49
