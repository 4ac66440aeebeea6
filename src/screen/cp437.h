// Code page 437: the glyph of every byte, and the way back from Unicode.
#pragma once

#include <cstdint>

namespace tav49 {

// The Unicode code point of the glyph that code page 437 shows for a byte.
char32_t cp437Glyph(std::uint8_t byte);

// The byte that stands for a Unicode character in a code page 437 text: U+0000 to U+007F
// as themselves, the characters of bytes 80-FF by the table; -1 when there is none.
int cp437FromUnicode(char32_t ch);

}  // namespace tav49
