#include "screen/panel_field.h"

#include <gtest/gtest.h>

#include <string>

#include "frame_matchers.h"
#include "screen/text_console.h"

namespace tav49 {
namespace {

std::string textAt(const TextConsole& console, int row, int column, int length) {
  return rowText(console.frame(), row).substr(column - 1, length);
}

TEST(PanelField, PrintsOnlyWhatIsNotThereAlready) {
  struct Step {
    const char* what;
    bool clearFirst;
    const char* text;
    bool printed;  // the row's cells written
    const char* shown;
  };
  const Step steps[] = {
      {"the first print", false, "00:00:01", true, "00:00:01   "},
      {"the same text", false, "00:00:01", false, "00:00:01   "},
      {"another text", false, "00:00:02", true, "00:00:02   "},
      {"the same text after a clear", true, "00:00:02", true, "00:00:02   "},
      {"a longer text", false, "100:00:02", true, "100:00:02  "},
      {"a shorter one blanks the rest", false, "00:00:03", true, "00:00:03   "},
      {"and is then the same", false, "00:00:03", false, "00:00:03   "},
  };
  TextConsole console;
  PanelField field(15, 40);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.clearFirst) console.clearScreen();
    const std::uint64_t before = console.rowRevision(15);
    field.print(console, step.text);
    EXPECT_EQ(console.rowRevision(15) != before, step.printed);
    EXPECT_EQ(textAt(console, 15, 40, 11), step.shown);
    EXPECT_EQ(console.row(), 15);
    // After the text, or after the blanks of a print that shortened it.
    const int blanks = step.printed && std::string(step.what).find("shorter") != std::string::npos;
    EXPECT_EQ(console.column(), 40 + static_cast<int>(std::string(step.text).size()) + blanks);
  }
}

TEST(PanelLabel, PrintedAgainOnlyAfterAClear) {
  TextConsole console;
  PanelLabel label(14, 25, "Time now     : ");
  const struct {
    bool clearFirst;
    bool printed;
  } steps[] = {{false, true}, {false, false}, {true, true}, {false, false}};
  for (const auto& [clearFirst, printed] : steps) {
    if (clearFirst) console.clearScreen();
    const std::uint64_t before = console.rowRevision(14);
    label.print(console);
    EXPECT_EQ(console.rowRevision(14) != before, printed);
    EXPECT_EQ(textAt(console, 14, 25, 15), "Time now     : ");
    EXPECT_EQ(console.row(), 14);
    EXPECT_EQ(console.column(), 40);
  }
}

TEST(PanelField, SameTextComparesEveryByte) {
  // The word compare of 8 to 16 bytes must still see a difference anywhere in them.
  for (const std::string text :
       {"1", "1234567", "12345678", "123456789", "1234567890123456", "12345678901234567"}) {
    EXPECT_TRUE(sameText(text, std::string(text)));
    for (std::size_t at = 0; at < text.size(); ++at) {
      std::string other = text;
      other[at] = 'x';
      EXPECT_FALSE(sameText(text, other)) << text << " at " << at;
    }
    EXPECT_FALSE(sameText(text, text + "0"));
  }
}

}  // namespace
}  // namespace tav49
