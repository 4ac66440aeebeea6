// The report's table: a row per run, worst first, then the fleet's row.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "report/display_text.h"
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

// The widest cell of each column.
template <std::size_t N>
std::array<std::size_t, N> columnWidths(const std::vector<std::array<std::string, N>>& rows) {
  std::array<std::size_t, N> widths{};
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < N; ++c) widths[c] = std::max(widths[c], displayWidth(row[c]));
  }
  return widths;
}

// The rows of tableRows laid out: each cell in a column of its width (a wider one cut as
// fittedText cuts it), left-aligned where `left` says and right-aligned otherwise, two
// blanks between columns and none at a line's end; a rule under the headings and one
// above the fleet's row.
template <std::size_t N>
std::string alignedTable(const std::vector<std::array<std::string, N>>& rows,
                         const std::array<std::size_t, N>& widths,
                         const std::array<bool, N>& left) {
  std::size_t total = 2 * (N - 1);
  for (const std::size_t width : widths) total += width;
  const std::string rule = std::string(total, '-') + "\n";
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0 && i + 1 == rows.size()) out += rule;
    std::string text;
    for (std::size_t c = 0; c < N; ++c) {
      const std::string cell = fittedText(rows[i][c], widths[c]);
      const std::string padding(widths[c] - displayWidth(cell), ' ');
      if (c > 0) text += "  ";
      text += left[c] ? cell + padding : padding + cell;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
    if (i == 0) out += rule;
  }
  return out;
}

// Plain text, columns aligned, one line per row; empty for a fleet without runs. The
// workstations missing come first, a row each with their ending alone.
std::string fleetTable(const Fleet& fleet, const std::vector<MissingWorkstation>& missing = {});

}  // namespace tav49
