/*
 * Checks code page 437 names and converts them to UTF-8 for file-system calls and failure
 * messages.
 */
#include "names/file_names.h"

#include "base/failure.h"
#include "base/utf8.h"
#include "screen/cp437.h"

namespace tav49 {

bool usableName(std::string_view cp437) {
  if (cp437.empty()) return false;
  for (char byte : cp437) {
    // Where char is signed, a byte from 80 hex up would be negative and fail the control test
    // below.
    const auto ch = static_cast<unsigned char>(byte);
    if (ch == '/' || ch == '.' || ch < 0x20 || ch == 0x7F) return false;
  }
  return true;
}

std::string fileSystemName(std::string_view cp437) {
  std::string name;
  for (char byte : cp437) {
    const auto ch = static_cast<unsigned char>(byte);
    if (ch < 0x80) {
      name += byte;
    } else {
      appendUtf8(name, cp437Glyph(ch));
    }
  }
  return name;
}

// A tail of one unmappable character becomes "?", so the name "?" is then refused, while a
// different name still passes.
bool acceptedName(bool systemTakes, std::string_view cp437, const CommandTail& tail) {
  return systemTakes && (tail.valid || cp437 != tail.text);
}

void refuseUnacceptedName(bool systemTakes, std::string_view cp437, const CommandTail& tail,
                          int number, std::string_view operation) {
  if (acceptedName(systemTakes, cp437, tail)) return;
  std::string shown = fileSystemName(cp437);
  // Going byte by byte is enough: in UTF-8, the bytes of a character beyond ASCII are all 80 hex
  // or higher.
  for (char& ch : shown) {
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
  }
  throw Failure(number, "invalid name", std::string(operation) + " " + shown);
}

std::string upperCased(std::string_view cp437) {
  std::string upper(cp437);
  // Works by range, not locale, so code page 437 letters such as 81 hex (ü) stay unchanged.
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return upper;
}

}  // namespace tav49
