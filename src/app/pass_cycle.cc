#include "app/pass_cycle.h"

#include <string_view>

#include "app/exit_status.h"
#include "base/failure.h"
#include "base/load_line.h"
#include "screen/end_screens.h"
#include "screen/panel_layout.h"
#include "screen/status_panel.h"

namespace tav49 {

int PassCycle::run() {
  while (pass()) {
  }
  return kStatusQuit;
}

bool PassCycle::pass() {
  const ClockReading& start = host_.readClock();  // the date and the time of one moment
  date_.print(console_, start.date);
  console_.lineEnd();
  clock_.print(console_, start.text);
  console_.lineEnd();
  ++run_.runCounter;
  fileWork();

  host_.show(console_);
  const std::string key = host_.pollKey();
  const char command = key.size() == 1 ? key[0] : '\0';  // the commands are one byte
  if (command == 'q' || command == 'Q') {
    quit();
    return false;
  }
  if (command == 's' || command == 'S') shell();

  printRunCounter();
  timeNowLabel_.print(console_);
  timeNow_.print(console_, host_.readClock().text);
  const ClockReading& clock = host_.readClock();  // the timing's reading is one of its own
  run_.timing.step(console_, clock);
  paceTitle_.passEnded(clock.epochSeconds, console_);
  run_.indicators.stepOpening(console_);
  run_.indicators.stepClosing(console_);
  if (observers_ != nullptr && observers_->passEnds()) {
    quit();
    return false;
  }
  return true;
}

// "This test has been run N times". From one pass to the next only the last digits of N
// change, so only they are printed, unless the line is not there as the pass left it (the
// screen was cleared, N grew a digit); from 2^53 on, where the number text rounds, the line
// is printed whole every pass.
void PassCycle::printRunCounter() {
  const std::uint64_t count = run_.runCounter;
  std::size_t changedFrom = 0;
  if (count == counterOf_ + 1 && !counterDigits_.empty()) {
    std::size_t at = counterDigits_.size();
    while (at > 0 && counterDigits_[at - 1] == '9') counterDigits_[--at] = '0';
    if (at == 0) {
      counterDigits_.insert(counterDigits_.begin(), '1');
    } else {
      ++counterDigits_[at - 1];
      changedFrom = at - 1;
    }
  } else {
    counterDigits_ = std::to_string(count);
  }
  counterOf_ = count;
  constexpr std::uint64_t kExactInADouble = std::uint64_t{1} << 53;
  if (counterClears_ == console_.clears() && counterDigits_.size() == counterLength_ &&
      count < kExactInADouble) {
    constexpr int kFirstDigitColumn = panel::kRunCounterLabel.end() + 1;
    console_.moveTo(panel::kRunCounterRow, kFirstDigitColumn + static_cast<int>(changedFrom));
    console_.printText(std::string_view(counterDigits_).substr(changedFrom));
    return;
  }
  console_.moveTo(panel::kRunCounterRow, panel::kRunCounterColumn);
  console_.printText(panel::kRunCounterLabel.text);
  console_.printNumber(static_cast<double>(count));
  console_.printText("times");
  counterClears_ = console_.clears();
  counterLength_ = counterDigits_.size();
}

// The console shown (the pass's one terminal write), then 15 creates, line 1 to files 1-15,
// line 2, line 3 (four writes a line), 15 closes. The observers' clock brackets the file
// work alone: the terminal write is not in a pass's duration.
void PassCycle::fileWork() {
  host_.show(console_);
  host_.openTestFiles(run_.testFileNames);
  host_.writeTestLines();
  host_.closeTestFiles();
  if (observers_ != nullptr) observers_->fileWorkDone();
}

void PassCycle::quit() {
  showFarewellScreen(console_);
  host_.show(console_);
  host_.deleteTestFiles();
  // Back where the run started. Under DOS the current directory outlived the program, so
  // the operator's prompt came back there, not in the test directory; here start-up's
  // removal of the emptied test directory after a timed run names it from there.
  host_.changeDirectory("..");
}

void PassCycle::shell() {
  console_.clearScreen();
  console_.handOver();
  try {
    host_.runShell(console_);
  } catch (const Failure&) {
    console_.takeBack();  // the trap screen is drawn on the program's own console
    throw;
  }
  console_.takeBack();
  console_.clearScreen();
  drawPanel();
}

void PassCycle::drawPanel() {
  drawStatusPanel(console_, kVersionText, run_.workstationName, run_.timing.previousClockText());
}

}  // namespace tav49
