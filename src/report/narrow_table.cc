/*
 * Turns a fleet into text for a narrow terminal: a one-line heading and a table with a fixed set
 * of columns. Row makers format the figures into strings first, shared helpers collect the rows
 * and measure them, and the widths are then shrunk until the line fits or the floors are reached.
 * Nothing is kept between calls.
 */
#include "report/narrow_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "report/display_text.h"
#include "report/fleet_table.h"

namespace tav49 {
namespace {

constexpr int kColumns = 7;
using Row = std::array<std::string, kColumns>;
// Same order as the cells in rowOf; the first and last columns must stay the text ones, since
// wordsRow fills them by position.
constexpr std::array<const char*, kColumns> kHeadings = {
    "workstation", "passes/s", "p50 ms", "p99 ms", "max ms", "gap s", "ending"};
constexpr std::size_t kName = 0;
constexpr std::size_t kEnding = kColumns - 1;
constexpr std::size_t kShortestCut = 8;
constexpr std::size_t kLongName = 16;

// A row with no figures: a name and what became of it.
Row wordsRow(const std::string& name, const std::string& ending) {
  Row row;
  row.fill("-");
  row.front() = printableText(name);
  row.back() = printableText(ending);
  return row;
}

Row rowOf(const std::string& name, const Figures& figures, const std::string& ending) {
  return {printableText(name),    rateText(figures.passesPerSecond),
          tableTime(figures.p50), tableTime(figures.p99),
          tableTime(figures.max), secondsWithTenths(figures.longestGap),
          printableText(ending)};
}

}  // namespace

std::string tableTime(std::uint64_t micros) {
  // 9,999,999 us still prints in milliseconds; 10,000,000 us is the first value in seconds.
  if (micros < 10 * static_cast<std::uint64_t>(kMicrosPerSecond)) return millisecondsText(micros);
  return secondsWithTenths(static_cast<std::int64_t>(micros)) + " s";
}

std::string fleetHeading(const Fleet& fleet) {
  if (fleet.empty()) return "Tav49 fleet: no run";
  const Figures figures = fleet.fleetFigures();
  const std::size_t count = fleet.runs().size();
  const std::string first = secondsText(figures.first);
  std::string last = secondsText(figures.last);
  // The first ten characters are the date, so a run within one day shows it once.
  if (last.compare(0, 10, first, 0, 10) == 0) last = clockOfDay(figures.last);  // the same day
  return "Tav49 fleet: " + std::to_string(count) +
         (count == 1 ? " workstation, " : " workstations, ") + first + " to " + last + " UTC";
}

std::string narrowTable(const Fleet& fleet, const std::vector<MissingWorkstation>& missing) {
  // Missing workstations alone still make a table.
  if (fleet.empty() && missing.empty()) return {};
  Row headings;
  std::copy(kHeadings.begin(), kHeadings.end(), headings.begin());
  const std::vector<Row> rows = tableRows(fleet, missing, headings, rowOf, rowOf, wordsRow);

  std::array<std::size_t, kColumns> widths = columnWidths(rows);
  // Too wide: a long name gives way to kLongName characters first, then the ending, then
  // the name again, each down to a few characters.
  const auto total = [&] {
    // Two spaces between neighbouring columns, 12 in all.
    std::size_t sum = 2 * (kColumns - 1);
    for (const std::size_t width : widths) sum += width;
    return sum;
  };
  if (total() > kNarrowWidth) widths[kName] = std::min(widths[kName], kLongName);
  for (const std::size_t column : {kEnding, kName}) {
    if (total() <= kNarrowWidth) break;
    const std::size_t excess = total() - kNarrowWidth;
    const std::size_t floor = std::max(kShortestCut, displayWidth(kHeadings[column]));
    // Widths of 16 for the name, 40 for the ending and 31 for the rest make 99 with the gaps: the
    // excess of 19 cuts the ending to 21 and the name stays. The comparison keeps the unsigned
    // subtraction from wrapping.
    widths[column] = std::max(floor, widths[column] > excess ? widths[column] - excess : 0);
  }
  std::array<bool, kColumns> left{};
  left[kName] = left[kEnding] = true;
  return alignedTable(rows, widths, left);
}

}  // namespace tav49
