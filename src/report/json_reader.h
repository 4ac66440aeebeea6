// A small, strict JSON reader for one line of a run record. It takes only what JSON allows
// (no trailing commas, no comments, no lone surrogates, valid UTF-8 only), and of numbers
// only integers of at most 2^53, the only numbers a record has. It is bounded: nesting,
// elements and text are capped, and the storage of one document is reused for the next,
// so a line from a hostile share can neither recurse deeply nor allocate without bound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tav49 {

enum class JsonKind : std::uint8_t { kNull, kFalse, kTrue, kInteger, kString, kArray, kObject };

class JsonDocument {
 public:
  static constexpr int kMaxDepth = 8;
  static constexpr std::size_t kMaxValues = 65536;
  static constexpr std::size_t kMaxMembers = 64;  // per object: names are checked for repeats
  static constexpr std::int64_t kMaxInteger = std::int64_t{1} << 53;

  // Index of a value in the document; the whole text is value 0.
  using Index = std::uint32_t;
  static constexpr Index kNone = ~Index{0};

  // Reads one JSON text; throws Failure(EINVAL, reason) when it is not valid JSON or goes
  // beyond a bound. The previous document is gone.
  void parse(std::string_view text);

  JsonKind kind(Index value) const { return values_[value].kind; }
  std::int64_t integer(Index value) const { return values_[value].integer; }
  std::string_view text(Index value) const;
  // Children of an array or object, in order; kNone ends the list.
  Index firstChild(Index value) const { return values_[value].firstChild; }
  Index nextSibling(Index value) const { return values_[value].nextSibling; }
  std::size_t childCount(Index value) const { return values_[value].childCount; }
  // The member name of an object's child.
  std::string_view key(Index value) const;
  // The member of an object named `name`, or kNone.
  Index member(Index object, std::string_view name) const;

 private:
  struct Value {
    JsonKind kind = JsonKind::kNull;
    std::uint32_t childCount = 0;
    Index firstChild = kNone;
    Index nextSibling = kNone;
    std::int64_t integer = 0;
    std::uint32_t textOffset = 0;  // in text_: the string of a string value
    std::uint32_t textSize = 0;
    std::uint32_t keyOffset = 0;  // in text_: the member name of an object's child
    std::uint32_t keySize = 0;
  };

  Index parseValue(int depth);
  void parseArray(Index array, int depth);
  void parseObject(Index object, int depth);
  void parseString(std::uint32_t& offset, std::uint32_t& size);
  void parseInteger(Index value);
  void parseLiteral(std::string_view word);
  void appendEscape();
  void appendUtf8Sequence();
  std::uint32_t hex4();
  Index newValue(JsonKind kind);
  void link(Index parent, Index& last, Index child);
  void skipSpace();
  [[noreturn]] void fail(const char* reason) const;

  std::string_view in_;
  std::size_t at_ = 0;
  std::vector<Value> values_;
  std::string text_;  // decoded strings and member names
};

}  // namespace tav49
