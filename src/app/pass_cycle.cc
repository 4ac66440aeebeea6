#include "app/pass_cycle.h"

#include <string_view>

#include "app/end_screens.h"
#include "app/exit_status.h"
#include "base/load_line.h"
#include "screen/panel_layout.h"
#include "screen/status_panel.h"

namespace tav49 {

int PassCycle::run() {
  while (pass()) {
  }
  return kStatusQuit;
}

bool PassCycle::pass() {
  console_.moveTo(panel::kHeaderRow, panel::kDateColumn);
  console_.printText(host_.dateText());
  console_.lineEnd();
  console_.moveTo(panel::kHeaderRow, panel::kClockColumn);
  console_.printText(host_.clockText());
  console_.lineEnd();
  ++run_.runCounter;
  fileWork();

  host_.showConsole();
  const std::string key = host_.pollKey();
  if (key == "q" || key == "Q") {
    quit();
    return false;
  }
  if (key == "s" || key == "S") shell();

  console_.moveTo(panel::kRunCounterRow, panel::kRunCounterColumn);
  console_.printText("This test has been run");
  console_.printNumber(static_cast<double>(run_.runCounter));
  console_.printText("times");
  console_.moveTo(panel::kTimeNowRow, panel::kTimeNowColumn);
  console_.printText("Time now     : ");
  console_.printText(host_.clockText());
  run_.timing.step(console_, host_.readClock());
  run_.indicators.stepOpening(console_);
  run_.indicators.stepClosing(console_);
  if (observer_ != nullptr && observer_->passEnds()) {
    quit();
    return false;
  }
  return true;
}

// The console shown (the pass's one terminal write), then 15 creates, line 1 to files 1-15,
// line 2, line 3 (four writes a line), 15 closes. The observer's steps bracket the file
// work alone: the terminal write is not in a pass's duration.
void PassCycle::fileWork() {
  host_.showConsole();
  note(FileWorkStep::kBegins);
  host_.openTestFiles(run_.testFileNames);
  note(FileWorkStep::kOpensDone);
  host_.writeTestLines();
  note(FileWorkStep::kWritesDone);
  host_.closeTestFiles();
  note(FileWorkStep::kClosesDone);
}

void PassCycle::quit() {
  showFarewellScreen(console_);
  host_.showConsole();
  host_.deleteTestFiles();
  host_.changeDirectory("..");
}

void PassCycle::shell() {
  console_.clearScreen();
  host_.runShell();
  console_.clearScreen();
  drawPanel();
}

void PassCycle::drawPanel() {
  drawStatusPanel(console_, kVersionText, run_.workstationName, run_.timing.previousClockText());
}

}  // namespace tav49
