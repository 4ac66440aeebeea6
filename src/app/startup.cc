#include "app/startup.h"

#include "app/end_screens.h"
#include "app/pass_cycle.h"
#include "app/run_state.h"

namespace tav49 {
namespace {

// Arms the trap once the name is accepted: from then on every failure ends on the trap screen.
int startUp(Host& host, TextConsole& console, const std::string& commandTail, bool& trapArmed) {
  console.clearScreen();
  RunState run(commandTail, host.readClock());
  console.moveTo(1, 1);
  if (run.workstationName.empty()) {
    showSyntaxScreen(console);
    return kStatusUsage;
  }
  if (run.workstationName.size() > 6) {
    showNameTooLongScreen(console);
    return kStatusUsage;
  }
  trapArmed = true;
  host.showConsole();
  host.makeDirectory(run.workstationName);
  host.changeDirectory(run.workstationName);
  return PassCycle(host, console, run).run();
}

}  // namespace

Outcome runProgram(Host& host, TextConsole& console, const std::string& commandTail) {
  bool trapArmed = false;
  try {
    return {startUp(host, console, commandTail, trapArmed), std::nullopt};
  } catch (const Failure& failure) {
    if (!trapArmed) return {kStatusFailure, failure};
    try {
      showTrapScreen(console, commandTail);
    } catch (const Failure& again) {
      return {kStatusFailure, again};
    }
    return {kStatusTrap, failure};
  }
}

}  // namespace tav49
