/*
 * Names the test files after the workstation: WS1 gives WS11 to WS115 in slots 1-15, slot 0
 * staying empty.
 */
#include "app/run_state.h"

namespace tav49 {

RunState::RunState(const std::string& workstationName, const ClockReading& start)
    : workstationName(workstationName), timing(start) {
  for (int k = 1; k <= kTestFileCount; ++k) {
    testFileNames[k] = workstationName + std::to_string(k);
  }
}

}  // namespace tav49
