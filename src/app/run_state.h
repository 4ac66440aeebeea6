// The values that live for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/pass_timing.h"
#include "host/host.h"
#include "screen/activity_indicators.h"

namespace tav49 {

struct RunState {
  // The run of a workstation name, timed from the clock reading taken at the start.
  RunState(const std::string& workstationName, const ClockReading& start);

  std::string workstationName;   // also the test directory name
  TestFileNames testFileNames;   // 1-15: the name, then k
  std::uint64_t runCounter = 0;  // passes begun
  PassTiming timing;
  ActivityIndicators indicators;
};

}  // namespace tav49
