/*
 * Expands a host list into single names in three steps: expandHostList splits it at the commas
 * outside brackets, expandName joins plain text with what each bracket gives, and rangeTexts turns
 * a bracket's ranges into padded numbers. One set of names already seen goes through the whole
 * list, so a repeated name keeps its first place. Each error goes through refuse, which throws, so
 * a bad list yields no names at all.
 */
#include "report/host_list.h"

#include <errno.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "base/failure.h"

namespace tav49 {
namespace {

// Beyond this a list is a mistake, not a fleet.
constexpr std::size_t kMostNames = 100000;

// In double quotes. Built by appending: GCC 12 at -O3 warns of a literal + std::string
// falsely.
std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out += '"';
  return out;
}

[[noreturn]] void refuse(std::string_view list, const std::string& why) {
  std::string reason = "bad host list ";
  reason += quoted(list);
  reason += ": ";
  reason += why;
  throw Failure(EINVAL, reason);
}

struct Number {
  std::uint64_t value = 0;
  std::size_t width = 0;  // the digits written, for leading zeros
};

Number numberOf(std::string_view list, std::string_view digits) {
  // The test for empty text is needed because all_of is true of no digits. Nine digits keep a
  // value below 1,000,000,000, so the sum below cannot overflow.
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    refuse(list, quoted(digits) + " is not a number");
  }
  Number number;
  for (const char c : digits) number.value = number.value * 10 + static_cast<unsigned>(c - '0');
  number.width = digits.size();
  return number;
}

std::string padded(std::uint64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// The texts one bracket's ranges ("1-3,7", "01-10") stand for.
std::vector<std::string> rangeTexts(std::string_view list, std::string_view ranges) {
  std::vector<std::string> texts;
  std::size_t at = 0;
  // With <= an empty bracket or a comma at the end ("1-3,") still gives one empty range, which
  // numberOf refuses.
  while (at <= ranges.size()) {
    const std::size_t comma = std::min(ranges.find(',', at), ranges.size());
    const std::string_view range = ranges.substr(at, comma - at);
    const std::size_t dash = range.find('-');
    const Number low = numberOf(list, range.substr(0, dash));
    const Number high =
        dash == std::string_view::npos ? low : numberOf(list, range.substr(dash + 1));
    if (high.value < low.value) refuse(list, "range " + quoted(range) + " runs backwards");
    // Checked before the loop, so that a range like "0-999999999" is refused before its texts are
    // built.
    if (high.value - low.value >= kMostNames) refuse(list, "too many names");
    // Only the first number sets the width: "01-10" starts at 01, while "0-10" and "1-010" are not
    // padded. Longer numbers stay whole, so "01-100" ends in 100.
    const std::size_t width = low.width > 1 && range[0] == '0' ? low.width : 0;
    for (std::uint64_t n = low.value; n <= high.value; ++n) texts.push_back(padded(n, width));
    at = comma + 1;
  }
  return texts;
}

// One name of the list, its brackets expanded.
void expandName(std::string_view list, std::string_view name, std::vector<std::string>& out,
                std::set<std::string>& seen) {
  // One empty name to start from, as text is only ever added to names already there.
  std::vector<std::string> names{""};
  std::size_t at = 0;
  while (at < name.size()) {
    const std::size_t open = name.find('[', at);
    const std::string_view plain =
        name.substr(at, open == std::string_view::npos ? name.npos : open - at);
    if (plain.find(']') != std::string_view::npos) refuse(list, "a \"]\" without its \"[\"");
    for (std::string& n : names) n += plain;
    if (open == std::string_view::npos) break;
    const std::size_t close = name.find(']', open);
    if (close == std::string_view::npos) refuse(list, "a \"[\" without its \"]\"");
    const std::vector<std::string> texts =
        rangeTexts(list, name.substr(open + 1, close - open - 1));
    // Each bracket multiplies the names: "r[1-2]n[01-04]" goes from 1 to 2 to 8, the last bracket
    // changing fastest (r1n01, r1n02).
    if (names.size() * texts.size() > kMostNames) refuse(list, "too many names");
    std::vector<std::string> longer;
    for (const std::string& n : names) {
      for (const std::string& text : texts) longer.push_back(n + text);
    }
    names = std::move(longer);
    at = close + 1;
  }
  // The first name speaks for them all: a bracket adds at least one digit to each, so names are
  // empty only when the text was.
  if (names.front().empty()) refuse(list, "an empty name");
  for (std::string& n : names) {
    // The set takes its copy before the name is moved out.
    if (seen.insert(n).second) out.push_back(std::move(n));
  }
  if (out.size() > kMostNames) refuse(list, "too many names");
}

}  // namespace

std::vector<std::string> expandHostList(std::string_view list) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::size_t at = 0;
  while (at <= list.size()) {
    // The commas between names: those outside brackets.
    std::size_t end = at;
    int depth = 0;
    // In "ws[1-3,7],db1" the comma at 6 is inside the bracket and the one at 9 ends the name. A
    // bracket left open runs on to the end of the list, for expandName to refuse.
    while (end < list.size() && (list[end] != ',' || depth > 0)) {
      if (list[end] == '[') ++depth;
      if (list[end] == ']') --depth;
      ++end;
    }
    expandName(list, list.substr(at, end - at), names, seen);
    at = end + 1;
  }
  return names;
}

}  // namespace tav49
