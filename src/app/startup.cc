#include "app/startup.h"

#include "app/pass_cycle.h"
#include "app/run_state.h"
#include "screen/end_screens.h"

namespace tav49 {
namespace {

// Arms the trap once the name is accepted: from then on every failure ends on the trap screen.
Outcome startUp(Host& host, TextConsole& console, const std::string& commandTail,
                RunObservers& observers, bool& trapArmed) {
  console.clearScreen();
  RunState run(commandTail, host.readClock());
  console.moveTo(1, 1);
  if (run.workstationName.empty()) {
    showSyntaxScreen(console);
    return {kStatusUsage, std::nullopt, std::nullopt, "no name given"};
  }
  if (!workstationNameFits(run.workstationName)) {
    showNameTooLongScreen(console);
    return {kStatusUsage, std::nullopt, std::nullopt,
            "the name is " + std::to_string(run.workstationName.size()) +
                " characters long, more than 6"};
  }
  observers.waitForStart();
  trapArmed = true;
  host.showConsole();
  host.makeDirectory(run.workstationName);
  host.changeDirectory(run.workstationName);
  PassCycle cycle(host, console, run, observers.passWatchers());
  cycle.drawPanel();
  observers.begin();
  const int status = cycle.run();
  // The next timed run of the fleet finds no test directory in its way.
  if (observers.endedByLimit()) host.removeDirectoryIfEmpty(run.workstationName);
  observers.ended(status);
  return {status, std::nullopt};
}

}  // namespace

Outcome runProgram(Host& host, TextConsole& console, const std::string& commandTail,
                   RunObservers& observers) {
  bool trapArmed = false;
  try {
    return startUp(host, console, commandTail, observers, trapArmed);
  } catch (const Failure& failure) {
    if (!trapArmed) return {kStatusFailure, failure};
    Outcome outcome{kStatusTrap, failure};
    try {
      observers.trapped(failure, kStatusTrap);
    } catch (const Failure& recordFailure) {
      outcome.recordFailure = recordFailure;  // the trap screen still comes
    }
    try {
      showTrapScreen(console, commandTail);
    } catch (const Failure& again) {
      outcome.status = kStatusFailure;
      outcome.cause = again;
    }
    return outcome;
  }
}

}  // namespace tav49
