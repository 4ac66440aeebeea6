/*
 * Checks the conversions between code page 437 bytes and Unicode in both directions, which are
 * inverse from 80 hex up but not for ESC, drawn as an arrow yet kept as its own code when
 * converted from Unicode.
 */
#include "screen/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace tav49 {
namespace {

TEST(Cp437, MapsTheGlyphsOfTheScreens) {
  const std::vector<std::pair<std::uint8_t, char32_t>> glyphs = {
      {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBB, U'\u2557'}, {0xBC, U'\u255D'},
      {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xC4, U'\u2500'}, {0xC8, U'\u255A'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'}, {0xE1, U'\u00DF'},
  };
  for (const auto& [byte, glyph] : glyphs) {
    EXPECT_EQ(cp437Glyph(byte), glyph) << int{byte};
    EXPECT_EQ(cp437FromUnicode(glyph), byte) << int{byte};
  }
  EXPECT_EQ(cp437Glyph(0x1B), U'\u2190');  // ESC is drawn as a left arrow
  for (int byte = 0x20; byte < 0x7F; ++byte) EXPECT_EQ(cp437Glyph(byte), char32_t(byte));
}

TEST(Cp437, TheUpperHalfMapsBothWays) {
  // Also proves that no two upper bytes share a glyph, since one of them would come back as the
  // other.
  for (int byte = 0x80; byte < 0x100; ++byte) {
    EXPECT_EQ(cp437FromUnicode(cp437Glyph(static_cast<std::uint8_t>(byte))), byte) << byte;
  }
  for (char32_t ch = 0; ch < 0x80; ++ch) EXPECT_EQ(cp437FromUnicode(ch), int(ch));
  EXPECT_EQ(cp437FromUnicode(U'\u20AC'), -1);  // the euro sign has no byte
}

}  // namespace
}  // namespace tav49
