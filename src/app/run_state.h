// The values that live for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/pass_timing.h"
#include "screen/activity_indicators.h"

namespace tav49 {

struct RunState {
  std::string workstationName;                                // also the test directory name
  std::array<std::string, kTestFileCount + 1> testFileNames;  // 1-15: the name, then k
  std::uint64_t runCounter = 0;                               // passes begun
  std::optional<PassTiming> timing;
  ActivityIndicators indicators;
  bool trapArmed = false;
};

}  // namespace tav49
