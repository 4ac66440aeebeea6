#include "app/startup.h"

#include "app/end_screens.h"
#include "app/run_state.h"
#include "app/test_cycle.h"
#include "screen/status_panel.h"

namespace tav49 {
namespace {

int startUp(Host& host, TextConsole& console, const std::string& commandTail, RunState& run,
            TimedRun& timedRun) {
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
  timedRun.waitForStart();
  run.trapArmed = true;
  host.makeDirectory(run.workstationName);
  host.changeDirectory(run.workstationName);
  for (int k = 1; k <= kTestFiles; ++k) {
    run.testFileNames[k] = run.workstationName + std::to_string(k);
  }
  run.runCounter = 0;
  drawStatusPanel(console, kVersionText, run.workstationName, run.timing->previousClockText());
  timedRun.begin(run.workstationName);
  const int status = TestCycle(host, console, run, timedRun.observer()).run();
  timedRun.ended(status);
  return status;
}

}  // namespace

Outcome runProgram(Host& host, TextConsole& console, const std::string& commandTail,
                   TimedRun& timedRun) {
  RunState run;
  try {
    return {startUp(host, console, commandTail, run, timedRun), std::nullopt};
  } catch (const Failure& failure) {
    if (!run.trapArmed) return {kStatusFailure, failure};
    Outcome outcome{kStatusTrap, failure};
    try {
      timedRun.trapped(failure, kStatusTrap);
    } catch (const Failure& recordFailure) {
      outcome.recordFailure = recordFailure;  // the trap screen still comes
    }
    try {
      showTrapScreen(console, run.workstationName);
    } catch (const Failure& again) {
      outcome.status = kStatusFailure;
      outcome.cause = again;
    }
    return outcome;
  }
}

}  // namespace tav49
