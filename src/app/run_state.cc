#include "app/run_state.h"

#include <utility>

namespace tav49 {

RunState::RunState(const std::string& workstationName, ClockReading start)
    : workstationName(workstationName), timing(std::move(start)) {
  for (int k = 1; k <= kTestFileCount; ++k) {
    testFileNames[k] = workstationName + std::to_string(k);
  }
}

}  // namespace tav49
