// The report's default table, for an 80-column terminal: per run (worst first) and for the
// fleet (last) its passes per second, p50, p99, maximum, longest gap and ending. Times are
// in milliseconds, or in seconds (with " s") once they reach 10 s; an ending or a name too
// long for the line is cut, marked with "…" (the incidents give the ending in full).
#pragma once

#include <string>

#include "report/fleet.h"
#include "report/run_selection.h"

namespace tav49 {

inline constexpr std::size_t kNarrowWidth = 80;

// "Tav49 fleet: 3 workstations, 2026-12-23 17:50:00 to 17:51:01 UTC"; "Tav49 fleet: no run".
std::string fleetHeading(const Fleet& fleet);
// A pass time for the table: "1.523" (ms), "12.3 s" from 10 s on.
std::string tableTime(std::uint64_t micros);
// Empty for a fleet without runs. The workstations missing come first, a row each with
// their ending alone.
std::string narrowTable(const Fleet& fleet, const std::vector<MissingWorkstation>& missing = {});

}  // namespace tav49
