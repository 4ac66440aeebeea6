// The report's table: a row per run, worst first, then the fleet's row.
#pragma once

#include <string>

#include "report/fleet.h"
#include "report/run_selection.h"

namespace tav49 {

// How a run ended, for the table: "quit", "count", "time", "trap: <cause>",
// "signal <name>", "terminal gone", "running".
std::string endingText(const RunSummary& run);
// The fleet's endings counted: "2 time, 1 trap".
std::string endingsSummary(const Fleet& fleet);
// Plain text, columns aligned, one line per row; empty for a fleet without runs. The
// workstations missing come first, a row each with their ending alone.
std::string fleetTable(const Fleet& fleet, const std::vector<MissingWorkstation>& missing = {});

}  // namespace tav49
