#include "app/startup.h"

#include "app/end_screens.h"
#include "app/pass_cycle.h"
#include "app/run_state.h"
#include "screen/status_panel.h"

namespace tav49 {
namespace {

int startUp(Host& host, TextConsole& console, const std::string& commandTail, RunState& run) {
  console.clearScreen();
  run.workstationName = commandTail;
  run.timing.emplace(host.readClock());
  run.indicators = ActivityIndicators{};
  console.moveTo(1, 1);
  if (run.workstationName.empty()) {
    showSyntaxScreen(console);
    return kStatusUsage;
  }
  if (run.workstationName.size() > 6) {
    showNameTooLongScreen(console);
    return kStatusUsage;
  }
  run.trapArmed = true;
  host.showConsole();
  host.makeDirectory(run.workstationName);
  host.changeDirectory(run.workstationName);
  for (int k = 1; k <= kTestFileCount; ++k) {
    run.testFileNames[k] = run.workstationName + std::to_string(k);
  }
  run.runCounter = 0;
  drawStatusPanel(console, kVersionText, run.workstationName, run.timing->previousClockText());
  return PassCycle(host, console, run).run();
}

}  // namespace

Outcome runProgram(Host& host, TextConsole& console, const std::string& commandTail) {
  RunState run;
  try {
    return {startUp(host, console, commandTail, run), std::nullopt};
  } catch (const Failure& failure) {
    if (!run.trapArmed) return {kStatusFailure, failure};
    try {
      showTrapScreen(console, run.workstationName);
    } catch (const Failure& again) {
      return {kStatusFailure, again};
    }
    return {kStatusTrap, failure};
  }
}

}  // namespace tav49
