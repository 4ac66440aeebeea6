// The order of the report's rows, worst first, and the stall rule it shares with the
// incidents: what an operator must look at first is a run that failed, then one that stood
// still, and only then one whose pass times were a little higher.
#pragma once

#include <cstddef>
#include <vector>

#include "report/fleet.h"

namespace tav49 {

// A stretch without a pass is a stall once it lasts a second or more and at least
// kStallFactor times the run's own p50 (a workstation whose passes take 2 s ends none in
// most seconds and is not stalled for it).
inline constexpr Micros kMinStall = kMicrosPerSecond;
inline constexpr int kStallFactor = 5;
Micros stallThreshold(std::uint64_t runP50);
// The run's longest stall: its longest gap or its longest pass, whichever is longer, when
// that reaches the threshold; 0 when the run never stood still.
Micros longestStall(const RunSummary& run);

// Worst first: runs that failed (trap, signal, terminal gone), then by their longest stall,
// then by p99, then by p50 (all highest first), then by workstation name.
std::vector<std::size_t> rankedRuns(const std::vector<RunSummary>& runs);

}  // namespace tav49
