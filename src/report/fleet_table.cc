/*
 * Lays out the fleet as plain text, in rows of kColumnCount strings, and puts the endings of runs
 * into words. fleetTable hands tableRows three ways to make a row (a run's, the fleet's and one
 * without figures), then measures the finished rows and pads them to those widths. The order of
 * the columns is kept by hand in kHeadings, leftAligned and rowOf, so a column added or moved must
 * change in all three.
 */
#include "report/fleet_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "report/display_text.h"

namespace tav49 {
namespace {

constexpr int kColumnCount = 13;
// A name wider than this is cut, as in the live view; tav49 writes at most 6 characters.
constexpr std::size_t kNameColumns = 12;
// An ending's cause beyond this is cut.
constexpr std::size_t kEndingColumns = 60;
using Row = std::array<std::string, kColumnCount>;

// In the order in which rowOf fills its cells. The array must be full: a missing entry would be a
// null pointer, from which fleetTable could not make a string.
constexpr std::array<const char*, kColumnCount> kHeadings = {
    "workstation", "first (UTC)", "last (UTC)", "passes", "passes/s", "file ops/s", "p50 ms",
    "p90 ms",      "p99 ms",      "p99.9 ms",   "max ms", "gap s",    "ending"};
// Left-aligned columns; the others are numbers, right-aligned.
bool leftAligned(int column) {
  return column == 0 || column == 1 || column == 2 || column == kColumnCount - 1;
}

// `name` as shown: cut already.
Row rowOf(const std::string& name, const Figures& figures, const std::string& ending) {
  return {name,
          secondsText(figures.first),
          secondsText(figures.last),
          std::to_string(figures.passes),
          rateText(figures.passesPerSecond),
          rateText(figures.passesPerSecond * kFileOperationsPerPass),
          millisecondsText(figures.p50),
          millisecondsText(figures.p90),
          millisecondsText(figures.p99),
          millisecondsText(figures.p999),
          millisecondsText(figures.max),
          secondsWithTenths(figures.longestGap),
          fittedText(ending, kEndingColumns)};
}

// A row with no figures: a name and what became of it.
Row wordsRow(const std::string& name, const std::string& ending) {
  Row row;
  // The dashes go in first, so the columns between name and ending keep them.
  row.fill("-");
  row.front() = fittedText(name, kNameColumns);
  row.back() = fittedText(ending, kEndingColumns);
  return row;
}

// endingsSummary counts in this order. An ending without an entry would show as "?" for its run
// and be left out of the counts.
constexpr struct {
  Ending ending;
  const char* word;
} kEndingWords[] = {
    {Ending::kQuit, "quit"},       {Ending::kPasses, "count"},
    {Ending::kDuration, "time"},   {Ending::kTrap, "trap"},
    {Ending::kSignal, "signal"},   {Ending::kTerminal, "terminal gone"},
    {Ending::kRunning, "running"}, {Ending::kLost, "lost"},
};

const char* shortWord(Ending ending) {
  for (const auto& entry : kEndingWords) {
    if (entry.ending == ending) return entry.word;
  }
  return "?";
}

}  // namespace

std::string endingText(const RunSummary& run) {
  const Ending ending = run.ending();
  // These three add a detail of their run, so their words in kEndingWords serve the counts alone.
  if (ending == Ending::kTrap) return "trap: " + run.end.cause;
  if (ending == Ending::kSignal) return "signal " + run.end.cause;
  if (ending == Ending::kLost) return "lost (last line at " + clockOfDay(run.lastLineTime) + ")";
  return shortWord(ending);
}

std::string endingsSummary(const Fleet& fleet) {
  std::string text;
  for (const auto& entry : kEndingWords) {
    const auto count =
        std::count_if(fleet.runs().begin(), fleet.runs().end(),
                      [&](const RunSummary& run) { return run.ending() == entry.ending; });
    if (count == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(count) + " " + entry.word;
  }
  return text;
}

std::string endingsSummary(const Fleet& fleet, const std::vector<MissingWorkstation>& missing) {
  const std::string endings = endingsSummary(fleet);
  if (missing.empty()) return endings;
  // An empty fleet leaves no comma behind: "3 missing", but "3 missing, 2 time" with two such
  // runs.
  return std::to_string(missing.size()) + " missing" + (endings.empty() ? "" : ", ") + endings;
}

std::string fleetTable(const Fleet& fleet, const std::vector<MissingWorkstation>& missing) {
  if (fleet.empty() && missing.empty()) return {};
  Row headings;
  std::copy(kHeadings.begin(), kHeadings.end(), headings.begin());
  const auto fittedRow = [](const std::string& name, const Figures& figures,
                            const std::string& ending) {
    // Cuts the workstation names only. The fleet's row goes through rowOf directly and keeps its
    // count whole: "fleet (10000)" takes 13 columns and widens the first one.
    return rowOf(fittedText(name, kNameColumns), figures, ending);
  };
  const std::vector<Row> rows = tableRows(fleet, missing, headings, fittedRow, rowOf, wordsRow);
  std::array<bool, kColumnCount> left{};
  for (int c = 0; c < kColumnCount; ++c) left[c] = leftAligned(c);
  return alignedTable(rows, columnWidths(rows), left);
}

}  // namespace tav49
