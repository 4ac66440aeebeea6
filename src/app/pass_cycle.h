// The pass cycle: passes back to back over the 15 test files, the key commands, the
// shell and the quit.
#pragma once

#include "app/run_state.h"
#include "host/host.h"
#include "screen/text_console.h"

namespace tav49 {

class PassCycle {
 public:
  PassCycle(Host& host, TextConsole& console, RunState& run)
      : host_(host), console_(console), run_(run) {}

  // Draws the status panel, then runs passes until the quit command; returns the exit
  // status of that ending.
  int run();
  // The whole status panel, from row 1, column 1 of a cleared screen.
  void drawPanel();
  // One pass; false when the quit command ended it.
  bool pass();

 private:
  void fileWork();
  void quit();
  void shell();

  Host& host_;
  TextConsole& console_;
  RunState& run_;
};

}  // namespace tav49
