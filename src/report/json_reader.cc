/*
 * Parses one text by recursive descent into a flat vector of values, tied together by index: a
 * container holds its first child, and each child holds its next sibling. Reading runs forward
 * over in_ with at_ as the shared cursor, and decoded strings and member names are collected end
 * to end in text_, where values refer to them by offset and size. Offsets and indices stay valid
 * while both stores grow, as pointers would not. A broken rule ends the parse by an exception, so
 * the document is complete after a normal return from parse().
 */
#include "report/json_reader.h"

#include <errno.h>

#include "base/failure.h"
#include "base/utf8.h"

namespace tav49 {
namespace {

bool isDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

}  // namespace

void JsonDocument::parse(std::string_view text) {
  in_ = text;
  at_ = 0;
  values_.clear();
  text_.clear();
  if (text.size() > 0xFFFFFFF0u) fail("text too long");
  skipSpace();
  parseValue(1);
  skipSpace();
  // For "1 2" the cursor stops at index 2 of 3, and the error names byte 3.
  if (at_ != in_.size()) fail("text after the value");
}

std::string_view JsonDocument::text(Index value) const {
  const Value& v = values_[value];
  return std::string_view(text_).substr(v.textOffset, v.textSize);
}

std::string_view JsonDocument::key(Index value) const {
  const Value& v = values_[value];
  return std::string_view(text_).substr(v.keyOffset, v.keySize);
}

// A linear walk along the siblings, comparing decoded names, so a name written with escapes
// matches its plain spelling.
JsonDocument::Index JsonDocument::member(Index object, std::string_view name) const {
  for (Index child = firstChild(object); child != kNone; child = nextSibling(child)) {
    if (key(child) == name) return child;
  }
  return kNone;
}

// The position is the cursor's, counted from 1, which can lie just past the offending text.
void JsonDocument::fail(const char* reason) const {
  throw Failure(EINVAL, std::string(reason) + " at byte " + std::to_string(at_ + 1));
}

void JsonDocument::skipSpace() {
  while (at_ < in_.size() &&
         (in_[at_] == ' ' || in_[at_] == '\t' || in_[at_] == '\n' || in_[at_] == '\r')) {
    ++at_;
  }
}

// Gives an index, not a reference, because a later push_back may move the values. A container
// takes its index before its children do, which makes the outermost value 0.
JsonDocument::Index JsonDocument::newValue(JsonKind kind) {
  if (values_.size() >= kMaxValues) fail("too many values");
  values_.push_back(Value{kind});
  return static_cast<Index>(values_.size() - 1);
}

// The caller keeps `last`, so appending needs no walk. For [5,6] the array is 0, its firstChild
// becomes 1, and value 1 gets nextSibling 2.
void JsonDocument::link(Index parent, Index& last, Index child) {
  if (last == kNone) {
    values_[parent].firstChild = child;
  } else {
    values_[last].nextSibling = child;
  }
  last = child;
  ++values_[parent].childCount;
}

JsonDocument::Index JsonDocument::parseValue(int depth) {
  if (at_ >= in_.size()) fail("value missing");
  const char ch = in_[at_];
  Index value = kNone;
  if (ch == '{' || ch == '[') {
    // The outermost value has depth 1. Only containers are checked, so a number inside the eighth
    // nested array is still accepted.
    if (depth > kMaxDepth) fail("nested too deeply");
    value = newValue(ch == '{' ? JsonKind::kObject : JsonKind::kArray);
    ++at_;
    if (ch == '{') {
      parseObject(value, depth);
    } else {
      parseArray(value, depth);
    }
  } else if (ch == '"') {
    value = newValue(JsonKind::kString);
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    parseString(offset, size);
    values_[value].textOffset = offset;
    values_[value].textSize = size;
  } else if (ch == '-' || isDigit(ch)) {
    value = newValue(JsonKind::kInteger);
    parseInteger(value);
  } else if (ch == 'n') {
    value = newValue(JsonKind::kNull);
    parseLiteral("null");
  } else if (ch == 't') {
    value = newValue(JsonKind::kTrue);
    parseLiteral("true");
  } else if (ch == 'f') {
    value = newValue(JsonKind::kFalse);
    parseLiteral("false");
  } else {
    fail("unexpected character");
  }
  return value;
}

void JsonDocument::parseArray(Index array, int depth) {
  skipSpace();
  // Emptiness is settled before the loop, which demands a value after every comma: "[1,]" fails at
  // byte 4.
  if (at_ < in_.size() && in_[at_] == ']') {
    ++at_;
    return;
  }
  Index last = kNone;
  while (true) {
    skipSpace();
    const Index child = parseValue(depth + 1);
    link(array, last, child);
    skipSpace();
    if (at_ >= in_.size()) fail("array not closed");
    if (in_[at_] == ']') {
      ++at_;
      return;
    }
    if (in_[at_] != ',') fail("comma or ] expected");
    ++at_;
  }
}

void JsonDocument::parseObject(Index object, int depth) {
  skipSpace();
  if (at_ < in_.size() && in_[at_] == '}') {
    ++at_;
    return;
  }
  Index last = kNone;
  while (true) {
    skipSpace();
    if (at_ >= in_.size() || in_[at_] != '"') fail("member name expected");
    std::uint32_t keyOffset = 0;
    std::uint32_t keySize = 0;
    parseString(keyOffset, keySize);
    // This view is good only until parseValue adds to text_, which may move it; the child
    // therefore stores the offset.
    const std::string_view name = std::string_view(text_).substr(keyOffset, keySize);
    // Checked before the search for a repeat, so a name is compared with at most kMaxMembers
    // others.
    if (values_[object].childCount >= kMaxMembers) fail("too many members");
    if (member(object, name) != kNone) fail("member name repeated");
    skipSpace();
    if (at_ >= in_.size() || in_[at_] != ':') fail("colon expected");
    ++at_;
    skipSpace();
    const Index child = parseValue(depth + 1);
    values_[child].keyOffset = keyOffset;
    values_[child].keySize = keySize;
    link(object, last, child);
    skipSpace();
    if (at_ >= in_.size()) fail("object not closed");
    if (in_[at_] == '}') {
      ++at_;
      return;
    }
    if (in_[at_] != ',') fail("comma or } expected");
    ++at_;
  }
}

void JsonDocument::parseString(std::uint32_t& offset, std::uint32_t& size) {
  ++at_;  // the opening quote
  offset = static_cast<std::uint32_t>(text_.size());
  while (true) {
    if (at_ >= in_.size()) fail("string not closed");
    // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass for a
    // control byte.
    const auto byte = static_cast<unsigned char>(in_[at_]);
    if (byte == '"') {
      ++at_;
      break;
    }
    if (byte == '\\') {
      appendEscape();
    } else if (byte < 0x20) {
      fail("control byte in a string");
    } else if (byte < 0x80) {
      text_ += static_cast<char>(byte);
      ++at_;
    } else {
      appendUtf8Sequence();
    }
  }
  size = static_cast<std::uint32_t>(text_.size() - offset);
}

std::uint32_t JsonDocument::hex4() {
  if (in_.size() - at_ < 4) fail("short \\u escape");
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const char ch = in_[at_++];
    value <<= 4;
    if (isDigit(ch)) {
      value |= static_cast<std::uint32_t>(ch - '0');
    } else if (ch >= 'a' && ch <= 'f') {
      value |= static_cast<std::uint32_t>(ch - 'a' + 10);
    } else if (ch >= 'A' && ch <= 'F') {
      value |= static_cast<std::uint32_t>(ch - 'A' + 10);
    } else {
      fail("bad hex digit in \\u escape");
    }
  }
  return value;
}

void JsonDocument::appendEscape() {
  ++at_;  // the backslash
  if (at_ >= in_.size()) fail("escape cut short");
  const char ch = in_[at_++];
  switch (ch) {
    case '"':
    case '\\':
    case '/':
      text_ += ch;
      return;
    case 'b':
      text_ += '\b';
      return;
    case 'f':
      text_ += '\f';
      return;
    case 'n':
      text_ += '\n';
      return;
    case 'r':
      text_ += '\r';
      return;
    case 't':
      text_ += '\t';
      return;
    case 'u':
      break;
    default:
      fail("unknown escape");
  }
  std::uint32_t cp = hex4();
  if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone low surrogate");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (in_.size() - at_ < 2 || in_[at_] != '\\' || in_[at_ + 1] != 'u') {
      fail("high surrogate without its low half");
    }
    at_ += 2;
    const std::uint32_t low = hex4();
    if (low < 0xDC00 || low > 0xDFFF) fail("high surrogate without its low half");
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  appendUtf8(text_, static_cast<char32_t>(cp));
}

// One UTF-8 character of two to four bytes, checked: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
void JsonDocument::appendUtf8Sequence() {
  char32_t cp = 0;
  const std::size_t length = utf8CharacterAt(in_, at_, cp);
  if (length == 0) fail("invalid UTF-8");
  text_.append(in_.substr(at_, length));
  at_ += length;
}

void JsonDocument::parseInteger(Index value) {
  const bool negative = in_[at_] == '-';
  if (negative) ++at_;
  if (at_ >= in_.size() || !isDigit(in_[at_])) fail("digit expected");
  if (in_[at_] == '0' && at_ + 1 < in_.size() && isDigit(in_[at_ + 1])) {
    fail("leading zero");
  }
  std::int64_t magnitude = 0;
  while (at_ < in_.size() && isDigit(in_[at_])) {
    magnitude = magnitude * 10 + (in_[at_] - '0');
    // Tested at each digit, so the next multiplication starts from at most 2^53 and cannot
    // overflow 64 bits.
    if (magnitude > kMaxInteger) fail("integer too large");
    ++at_;
  }
  if (at_ < in_.size() && (in_[at_] == '.' || in_[at_] == 'e' || in_[at_] == 'E')) {
    fail("only whole numbers are read");
  }
  values_[value].integer = negative ? -magnitude : magnitude;
}

// Looks no further than the word: in "nullx" the x is left for the caller to refuse.
void JsonDocument::parseLiteral(std::string_view word) {
  if (in_.substr(at_, word.size()) != word) fail("unexpected word");
  at_ += word.size();
}

}  // namespace tav49
