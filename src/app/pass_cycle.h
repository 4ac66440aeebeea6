// The pass cycle: passes back to back over the 15 test files, the key commands, the
// shell and the quit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/pace_title.h"
#include "app/run_observers.h"
#include "app/run_state.h"
#include "host/host.h"
#include "screen/panel_field.h"
#include "screen/panel_layout.h"
#include "screen/text_console.h"

namespace tav49 {

class PassCycle {
 public:
  // The observers, when there are any, are told of each pass's file work, timed by the
  // host at the steps they ask for, and may end the run.
  PassCycle(Host& host, TextConsole& console, RunState& run, RunObservers* observers = nullptr)
      : host_(host),
        console_(console),
        run_(run),
        observers_(observers),
        paceTitle_(run.workstationName) {
    host_.timeFileWork(observers != nullptr ? observers->fileWorkClock() : nullptr);
  }

  // Runs passes until the quit command, or an observer, ends the run; returns the exit
  // status of that ending.
  int run();
  // The whole status panel, from row 1, column 1 of a cleared screen.
  void drawPanel();
  // One pass; false when it ended the run.
  bool pass();

 private:
  void printRunCounter();
  void fileWork();
  void quit();
  void shell();

  Host& host_;
  TextConsole& console_;
  RunState& run_;
  RunObservers* observers_;
  // The pass's fields on the panel, printed only when they change.
  PanelField date_{panel::kHeaderRow, panel::kDateColumn};
  PanelField clock_{panel::kHeaderRow, panel::kClockColumn};
  PanelLabel timeNowLabel_{panel::kTimeNowLabel};
  PanelField timeNow_{panel::kTimeNowRow, panel::kTimeNowLabel.end()};
  // The run counter's digits as the panel shows them, and of which count.
  std::string counterDigits_;
  std::uint64_t counterOf_ = 0;
  std::uint64_t counterClears_ = ~std::uint64_t{0};  // the console's clears when printed whole
  std::size_t counterLength_ = 0;                    // and the digits it had then
  PaceTitle paceTitle_;
};

}  // namespace tav49
