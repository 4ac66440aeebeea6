// The JSON the record reader accepts and refuses.
#include "report/json_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/failure.h"

namespace tav49 {
namespace {

using ::testing::HasSubstr;

// Checks the record reader from both sides: one text holding every kind of JSON value is read
// back, then a table of bad texts must each fail for its own reason. Values are reached by index
// after parse: 0 is the outermost value, member finds a child by name, and firstChild with
// nextSibling walks an array in order.
TEST(JsonDocument, ReadsValuesOfEveryKind) {
  JsonDocument doc;
  // Raw literals, so the backslashes reach the parser as written. The surrogate pair d83d, de00
  // combines to U+1F600, the four bytes F0 9F 98 80 expected below.
  doc.parse(R"( {"a":[1,-2,9007199254740992],"b":"x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00","c":null,)"
            R"("d":true,"e":false,"f":{},"g":[]} )");
  // Fatal if absent, because the calls below use this index.
  const auto a = doc.member(0, "a");
  ASSERT_NE(a, JsonDocument::kNone);
  EXPECT_EQ(doc.childCount(a), 3u);
  const auto one = doc.firstChild(a);
  EXPECT_EQ(doc.integer(one), 1);
  EXPECT_EQ(doc.integer(doc.nextSibling(one)), -2);
  EXPECT_EQ(doc.integer(doc.nextSibling(doc.nextSibling(one))), JsonDocument::kMaxInteger);
  EXPECT_EQ(doc.text(doc.member(0, "b")), "x\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(doc.kind(doc.member(0, "c")), JsonKind::kNull);
  EXPECT_EQ(doc.kind(doc.member(0, "d")), JsonKind::kTrue);
  EXPECT_EQ(doc.kind(doc.member(0, "e")), JsonKind::kFalse);
  EXPECT_EQ(doc.childCount(doc.member(0, "f")), 0u);
  EXPECT_EQ(doc.member(0, "missing"), JsonDocument::kNone);
}

TEST(JsonDocument, RefusesWhatJsonDoesNotAllowAndWhatGoesBeyondItsBounds) {
  const std::string deep = std::string(9, '[') + std::string(9, ']');
  const std::string manyMembers = [] {
    std::string text = "{";
    // The names 0 to 64 all differ, so the text cannot fail as a repeated name first.
    for (int i = 0; i < 65; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    return text + "}";
  }();
  // Piece by piece: GCC 12 at -O3 warns of a "[" + std::string falsely.
  const std::string manyValues = [] {
    std::string text = "[0";
    for (int i = 0; i < 70000; ++i) text += ",0";
    return text + "]";
  }();
  // The invalid UTF-8 rows cover overlong forms (C0 AF, E0 80 AF), an encoded surrogate (ED A0
  // 80), a value past U+10FFFF (F4 90 80 80) and cut-off sequences.
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "value missing"},
      {"{", "member name expected"},
      {"{\"a\":1,}", "member name expected"},
      {"[1,]", "unexpected character"},
      {"[1 2]", "comma or ] expected"},
      {"{\"a\" 1}", "colon expected"},
      {"{\"a\":1,\"a\":2}", "member name repeated"},
      {"01", "leading zero"},
      {"1.5", "only whole numbers"},
      {"1e3", "only whole numbers"},
      {"-", "digit expected"},
      {"9007199254740993", "integer too large"},
      {"\"a", "string not closed"},
      {"\"a\tb\"", "control byte"},
      {"\"\\x\"", "unknown escape"},
      {"\"\\u12\"", "short \\u escape"},
      {"\"\\u12zz\"", "bad hex digit"},
      {"\"\\ud800\"", "high surrogate without its low half"},
      {"\"\\udc00\"", "lone low surrogate"},
      {"\"\xC0\xAF\"", "invalid UTF-8"},
      {"\"\xE0\x80\xAF\"", "invalid UTF-8"},
      {"\"\xED\xA0\x80\"", "invalid UTF-8"},
      {"\"\xF4\x90\x80\x80\"", "invalid UTF-8"},
      {"\"\xE2\x82\"", "invalid UTF-8"},
      {"\"\xE2\x82", "invalid UTF-8"},
      {"nul", "unexpected word"},
      {"{} {}", "text after the value"},
      {"// c\n{}", "unexpected character"},
      {deep, "nested too deeply"},
      {manyMembers, "too many members"},
      {manyValues, "too many values"},
  };
  // Shared by all cases, so each parse must work after the failed one before it.
  JsonDocument doc;
  for (const auto& c : cases) {
    // Cut to 40 bytes, since manyValues alone is 140003 long.
    SCOPED_TRACE(c.text.substr(0, 40));
    try {
      doc.parse(c.text);
      // Not fatal, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_THAT(failure.what(), HasSubstr(c.reason));
    }
  }
  // Eight levels are allowed: a record needs three.
  doc.parse(std::string(8, '[') + std::string(8, ']'));
}

}  // namespace
}  // namespace tav49
