// The pass cycle: passes back to back over the 15 test files, the key commands, the
// shell and the quit.
#pragma once

#include "app/pace_title.h"
#include "app/pass_observer.h"
#include "app/run_state.h"
#include "host/host.h"
#include "screen/text_console.h"

namespace tav49 {

class PassCycle {
 public:
  // The observer, when there is one, is told of each pass's file work and may end the run.
  PassCycle(Host& host, TextConsole& console, RunState& run, PassObserver* observer = nullptr)
      : host_(host),
        console_(console),
        run_(run),
        observer_(observer),
        paceTitle_(run.workstationName) {}

  // Runs passes until the quit command, or the observer, ends the run; returns the exit
  // status of that ending.
  int run();
  // The whole status panel, from row 1, column 1 of a cleared screen.
  void drawPanel();
  // One pass; false when it ended the run.
  bool pass();

 private:
  void fileWork();
  void quit();
  void shell();
  void note(FileWorkStep step) {
    if (observer_ != nullptr) observer_->fileWork(step);
  }

  Host& host_;
  TextConsole& console_;
  RunState& run_;
  PassObserver* observer_;
  PaceTitle paceTitle_;
};

}  // namespace tav49
