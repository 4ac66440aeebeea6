// The report's table: a row per run, worst first, then the fleet's row.
#pragma once

#include <string>
#include <vector>

#include "report/fleet.h"
#include "report/run_selection.h"

namespace tav49 {

// How a run ended, for the table: "quit", "count", "time", "trap: <cause>",
// "signal <name>", "terminal gone", "running".
std::string endingText(const RunSummary& run);
// The fleet's endings counted: "2 time, 1 trap".
std::string endingsSummary(const Fleet& fleet);
// The same after the workstations missing: "1 missing, 2 time, 1 trap".
std::string endingsSummary(const Fleet& fleet, const std::vector<MissingWorkstation>& missing);
// The rows every table of the fleet shows, in order: the headings, a row for each
// workstation missing (wordsRow of its name and what became of it), the runs worst first
// (runRow of the name, the figures and the ending) and the fleet last (fleetRow, or wordsRow
// when it has no run).
template <typename Row, typename RunRow, typename FleetRow, typename WordsRow>
std::vector<Row> tableRows(const Fleet& fleet, const std::vector<MissingWorkstation>& missing,
                           const Row& headings, const RunRow& runRow, const FleetRow& fleetRow,
                           const WordsRow& wordsRow) {
  std::vector<Row> rows{headings};
  for (const MissingWorkstation& station : missing) {
    rows.push_back(wordsRow(station.name, missingText(station)));
  }
  for (const std::size_t index : fleet.worstFirst()) {
    const RunSummary& run = fleet.runs()[index];
    rows.push_back(runRow(run.start.workstation, Fleet::figuresOf(run), endingText(run)));
  }
  const std::string endings = endingsSummary(fleet, missing);
  if (fleet.empty()) {
    rows.push_back(wordsRow("fleet (0)", endings));
  } else {
    const Figures whole = fleet.fleetFigures();
    rows.push_back(fleetRow("fleet (" + std::to_string(whole.runs) + ")", whole, endings));
  }
  return rows;
}

// Plain text, columns aligned, one line per row; empty for a fleet without runs. The
// workstations missing come first, a row each with their ending alone.
std::string fleetTable(const Fleet& fleet, const std::vector<MissingWorkstation>& missing = {});

}  // namespace tav49
