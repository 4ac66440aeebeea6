// Which names Windows takes as a test directory or file, and the form its calls get.
#include "host/windows_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav49 {
namespace {

TEST(WindowsNames, PlainNamesAreAccepted) {
  const std::vector<std::string> names = {
      "WS1",          "ABCDEF", "AB CD", "WS  ", "x", "CONX", "NULL", "COM10", "LPT", "CO",
      "\x84\x94\x81",  // äöü
      "\xDB\xB0",      // a block and a shade: glyphs, not control bytes
  };
  for (const std::string& name : names) EXPECT_TRUE(windowsAcceptsName(name)) << name;
}

TEST(WindowsNames, DevicesForbiddenCharactersDotsAndControlBytesAreRefused) {
  const std::vector<std::string> names = {
      "",
      ".",
      "..",
      "a.b",
      "WS.",
      "CON",
      "con",
      "Con  ",
      "PRN",
      "AUX",
      "NUL",
      "nul ",
      "COM1",
      "com9",
      "COM0",
      "COM\xFD",
      "LPT1",
      "lpt9",
      "LPT0",
      "LPT\xFD",
      "a<b",
      "a>b",
      "a:b",
      "a\"b",
      "a/b",
      "a\\b",
      "a|b",
      "a?b",
      "a*b",
      std::string("a\0b", 3),
      "a\x01"
      "b",
      "a\x1F"
      "b",
      "a\x7F"
      "b",
      "a\x1B"
      "b",
  };
  for (const std::string& name : names) {
    EXPECT_FALSE(windowsAcceptsName(name)) << ::testing::PrintToString(name);
  }
}

// COM and LPT are fine names, but their first test files would be ports.
TEST(WindowsNames, AWorkstationNameIsRefusedWhenATestFileNameWouldBeADevice) {
  EXPECT_FALSE(windowsAcceptsWorkstationName("COM"));
  EXPECT_FALSE(windowsAcceptsWorkstationName("lpt"));
  EXPECT_FALSE(windowsAcceptsWorkstationName("CON"));
  EXPECT_TRUE(windowsAcceptsWorkstationName("COM "));  // COM 1 is an ordinary name
  EXPECT_TRUE(windowsAcceptsWorkstationName("WS"));
}

TEST(WindowsNames, CodePage437BytesBecomeTheirGlyphsInUtf16AndAsShown) {
  EXPECT_EQ(windowsFileName("WS1").wide, L"WS1");
  EXPECT_EQ(windowsFileName("\x84\x94\x81\xE1").wide, L"\u00E4\u00F6\u00FC\u00DF");
  EXPECT_EQ(windowsFileName("\xC9\xB0").wide, L"\u2554\u2591");
  EXPECT_EQ(windowsFileName("\xC9\xB0").shown, "\u2554\u2591");
}

}  // namespace
}  // namespace tav49
