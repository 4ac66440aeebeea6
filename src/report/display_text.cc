/*
 * Makes text fit for a terminal and numbers fit for a table. Text is read one UTF-8 character at a
 * time, and tables of code point ranges decide what is shown in its place and how many columns it
 * takes. fittedText cleans first and measures afterwards, so the width it counts is that of the
 * text shown. The number formatters share no mutable state.
 */
#include "report/display_text.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "base/digit_pairs.h"
#include "base/utf8.h"

namespace tav49 {
namespace {

struct Range {
  char32_t first, last;
};

bool within(char32_t cp, const Range* ranges, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (cp >= ranges[i].first && cp <= ranges[i].last) return true;
  }
  return false;
}

// Characters that show nothing or reorder the text around them.
constexpr Range kInvisible[] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
    {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x206F}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

// Combining marks of the common scripts: drawn on the character before them.
constexpr Range kCombining[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05C7}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06ED}, {0x0900, 0x0903}, {0x093A, 0x094F},
    {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0x302A, 0x302F}, {0x3099, 0x309A},
    {0xFE20, 0xFE2F},
};

// East Asian wide and fullwidth characters, and the emoji shown two columns wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// The first entries of kInvisible and kCombining are their lowest, and this function and widthOf
// rely on that to skip the scan: a new lower range must go in front.
bool invisible(char32_t cp) {
  return cp >= kInvisible[0].first && within(cp, kInvisible, std::size(kInvisible));
}

std::size_t widthOf(char32_t cp) {
  if (cp < kCombining[0].first) return 1;  // Latin, the common case
  // Tested before the wide ranges because the tables overlap: U+3099 lies in both and must count
  // as zero columns, not two.
  if (within(cp, kCombining, std::size(kCombining))) return 0;
  return within(cp, kWide, std::size(kWide)) ? 2 : 1;
}

}  // namespace

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t cp = 0;
    const std::size_t length = utf8CharacterAt(text, at, cp);
    if (length == 0 || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) {
      out += '?';
      // A byte that starts no valid character is skipped alone, so reading picks up again at the
      // very next byte.
      at += length == 0 ? 1 : length;
      continue;
    }
    // A mark with nothing to sit on would join what comes before the text: shown by name.
    if (invisible(cp) || (out.empty() && widthOf(cp) == 0)) {
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(cp));
      out += name;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t cp = 0;
    const std::size_t length = utf8CharacterAt(text, at, cp);
    width += length == 0 ? 1 : widthOf(cp);
    at += length == 0 ? 1 : length;
  }
  return width;
}

std::string fittedText(std::string_view text, std::size_t columns) {
  std::string clean = printableText(text);
  if (displayWidth(clean) <= columns) return clean;
  std::string out;
  std::size_t width = 0;
  std::size_t at = 0;
  while (at < clean.size()) {
    char32_t cp = 0;
    const std::size_t length = utf8CharacterAt(clean, at, cp);
    // One column stays free for the ellipsis, so columns must not be 0, where the subtraction
    // would wrap. With columns 4 and three wide characters, the first gives 2, the second would
    // give 4 > 3, and the result is 3 columns wide. Marks of width 0 still pass when the text is
    // full, so they stay with their character.
    if (width + widthOf(cp) > columns - 1) break;
    width += widthOf(cp);
    out.append(clean, at, length);
    at += length;
  }
  return out + "\xE2\x80\xA6";
}

std::string millisecondsText(std::uint64_t micros) {
  char text[kMillisecondsTextBytes];
  return std::string(text, putMillisecondsText(text, micros));
}

// ".000" to ".999": a row's eight times take their decimals from here.
constexpr auto kThousandths = [] {
  std::array<std::array<char, 4>, 1000> texts{};
  for (unsigned n = 0; n < 1000; ++n) {
    texts[n] = {'.', static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                static_cast<char>('0' + n % 10)};
  }
  return texts;
}();

char* putMillisecondsText(char* at, std::uint64_t micros) {
  if (micros >= 100'000) {  // rare: 100 ms or more
    // The whole part has at most 17 digits, so with the four characters of decimals it stays
    // inside kMillisecondsTextBytes.
    at = std::to_chars(at, at + 20, micros / 1000).ptr;
    std::memcpy(at, kThousandths[micros % 1000].data(), 4);
    return at + 4;
  }
  // Below 100 ms the whole part has one or two digits: 1523 gives 1 and 523, written "1.523";
  // 45007 gives 45 and 7, written "45.007".
  const auto small = static_cast<unsigned>(micros);
  const unsigned whole = small / 1000;
  if (whole < 10) {
    *at++ = static_cast<char>('0' + whole);
  } else {
    at = putTwoDigits(at, whole);
  }
  std::memcpy(at, kThousandths[small - whole * 1000].data(), 4);
  return at + 4;
}

std::string secondsWithTenths(std::int64_t micros) {
  if (micros < 0) micros = 0;
  // Rounds half up to tenths before splitting, so a carry reaches the seconds: 9,960,000 becomes
  // 100 tenths and "10.0"; 1,249,999 becomes 12 and "1.2".
  const std::int64_t tenths = (micros + 50'000) / 100'000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string rateText(double perSecond) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", perSecond);
  return text;
}

}  // namespace tav49
