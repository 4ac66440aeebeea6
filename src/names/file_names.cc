#include "names/file_names.h"

#include "screen/cp437.h"

namespace tav49 {

bool usableName(std::string_view cp437) {
  if (cp437.empty()) return false;
  for (char byte : cp437) {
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
      continue;
    }
    const char32_t cp = cp437Glyph(ch);
    if (cp < 0x800) {
      name += static_cast<char>(0xC0 | (cp >> 6));
    } else {
      name += static_cast<char>(0xE0 | (cp >> 12));
      name += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    name += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return name;
}

std::string refusedNameShown(std::string_view cp437) {
  std::string shown = fileSystemName(cp437);
  for (char& ch : shown) {
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
  }
  return shown;
}

std::string upperCased(std::string_view cp437) {
  std::string upper(cp437);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return upper;
}

}  // namespace tav49
