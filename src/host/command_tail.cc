/*
 * Joins the arguments after the program name with single spaces, drops the leading spaces and
 * turns the UTF-8 into code page 437 bytes. decodeUtf8 shortens the view by at least one byte per
 * call, which is what ends the loop. What cannot be converted becomes '?' and clears valid, but
 * the rest is still read.
 */
#include "host/command_tail.h"

#include <string_view>

#include "screen/cp437.h"

namespace tav49 {
namespace {

// Decodes one UTF-8 character from the front of text; -1 for a byte that does not begin a
// well-formed one (the byte is then consumed alone).
long decodeUtf8(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  int length = lead < 0x80                   ? 1
               : lead >= 0xC2 && lead < 0xE0 ? 2
               : lead >= 0xE0 && lead < 0xF0 ? 3
               : lead >= 0xF0 && lead < 0xF5 ? 4
                                             : 0;
  if (length == 0 || static_cast<int>(text.size()) < length) {
    text.remove_prefix(1);
    return -1;
  }
  // The shift leaves the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
  long cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) {
      // Drops the lead byte alone, so the bytes after it are decoded afresh: E2 41 reads as '?'
      // and then 'A'.
      text.remove_prefix(1);
      return -1;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    text.remove_prefix(1);
    return -1;
  }
  text.remove_prefix(length);
  return cp;
}

}  // namespace

CommandTail readCommandTail(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  CommandTail tail;
  std::string_view rest = joined;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty()) {
    const long cp = decodeUtf8(rest);
    // Malformed bytes and characters that cp437FromUnicode answers with a negative value share the
    // '?' path.
    const int byte = cp < 0 ? -1 : cp437FromUnicode(static_cast<char32_t>(cp));
    if (byte < 0) {
      tail.text += '?';
      tail.valid = false;
    } else {
      tail.text += static_cast<char>(byte);
    }
  }
  return tail;
}

}  // namespace tav49
