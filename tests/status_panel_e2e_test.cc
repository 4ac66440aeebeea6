// The status panel on a real terminal: the whole screen the first pass leaves, cell by cell
// and colour by colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_panel.h"
#include "expected_screens.h"
#include "screen/panel_layout.h"
#include "terminal_session.h"

namespace tav49 {
namespace {

class StatusPanelE2e : public ::testing::Test {
 protected:
  // Runs two passes: the first takes an "x", the second the "q" that ends the run.
  std::string recordTwoPasses(const std::string& name) {
    TerminalSession session({.args = {name}, .directory = dir_.path(), .typedAhead = "xq"});
    const ExitStatus status = session.waitForExit();
    EXPECT_TRUE(status.exited && status.code == 0) << session.screenText();
    return session.output();
  }

  TemporaryDirectory dir_;
};

TEST_F(StatusPanelE2e, TheWholeScreenAfterTheFirstPass) {
  const std::string name = "Ws01ab";  // six characters, shown as typed: columns 53 to 58
  const std::string output = recordTwoPasses(name);
  // The farewell screen of the second pass clears the panel. Whether the clear is sent as
  // one erase or cell by cell from the top left, the first byte that changes the top left
  // corner begins it; just before that byte the terminal shows what the first pass left,
  // with the second pass's date and clock on row 2.
  const auto shown = screenBefore(output, [drawn = false](const EmulatedScreen& screen) mutable {
    const bool corner = screen.cell(1, 1).text == "┌";
    if (corner) drawn = true;
    return drawn && !corner;
  });
  ASSERT_NE(shown, nullptr) << "the panel was never cleared";

  std::vector<Item> items = firstDrawing(name);
  items.insert(items.end(), kRowTwoFields.begin(), kRowTwoFields.end());
  items.insert(items.end(), kFirstPassFields.begin(), kFirstPassFields.end());
  const std::vector<std::string> wrong = differences(*shown, layOut(items));
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " cells differ, among them:\n"
                             << firstFew(wrong) << shown->screenText();
  EXPECT_FALSE(shown->cursorVisible()) << "the cursor is hidden while the test runs";
}

TEST_F(StatusPanelE2e, TheFieldsOfTheFirstPassAreEmptyUntilItsFileWorkIsDone) {
  const std::string name = "WS";
  const std::string output = recordTwoPasses(name);
  // The run counter is the first thing the first pass prints after its file work; just
  // before it the first drawing stands with only the date and clock of row 2.
  const auto shown = screenBefore(output, [](const EmulatedScreen& screen) {
    return screen.cell(panel::kRunCounterRow, panel::kRunCounterColumn).text != " ";
  });
  ASSERT_NE(shown, nullptr) << "no run counter was shown";

  std::vector<Item> items = firstDrawing(name);
  items.insert(items.end(), kRowTwoFields.begin(), kRowTwoFields.end());
  const std::vector<std::string> wrong = differences(*shown, layOut(items));
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " cells differ, among them:\n"
                             << firstFew(wrong) << shown->screenText();
}

}  // namespace
}  // namespace tav49
