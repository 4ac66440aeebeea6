/*
 * ASCII maps to itself; other characters are searched for from byte 0x80 upwards, the first match
 * winning.
 */
#include "screen/cp437.h"

namespace tav49 {

int cp437FromUnicode(char32_t ch) {
  if (ch < 0x80) return static_cast<int>(ch);
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (kCp437Glyphs[byte] == ch) return byte;
  }
  return -1;
}

}  // namespace tav49
