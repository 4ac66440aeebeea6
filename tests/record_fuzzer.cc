// A libFuzzer target over the record reader: the input is the bytes of one record file,
// fed in two pieces split where the first byte says (so a line torn across reads is
// covered), and read as the records of kWorkstations workstations at once, as a fleet's
// folder holds them. Every reader of the report runs over it: the fleet's figures and
// table, the CSV, the plot's data and program, the live view. Nothing may crash, hang or
// throw anything but a Failure inside the reader; a line the in-order reader takes must
// read alike through the JSON tree; the fleet's passes must be the sum of
// the runs' and every interval's passes must be in the CSV. Run with a memory limit, it
// holds the report's memory to what the records use: a few hundred kilobytes of runs whose
// buckets lie near 2^53 must not take a dense histogram each.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "report/fleet.h"
#include "report/fleet_table.h"
#include "report/interval_csv.h"
#include "report/live_screen.h"
#include "report/plot_data.h"
#include "report/record_line.h"
#include "report/record_stream.h"
#include "screen/frame_diff.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "record fuzzer: %s\n", what);
  __builtin_trap();
}

void feedSplit(tav49::RecordStream& stream, std::string_view bytes, std::size_t split) {
  stream.feed(bytes.substr(0, split));
  stream.feed(bytes.substr(split));
  stream.finish();
}

// Each line read both ways: what the in-order reader takes, the JSON tree takes too, with
// the same values.
void checkBothWays(std::string_view bytes) {
  tav49::RecordLineReader inOrder;
  tav49::RecordLineReader tree;
  while (!bytes.empty()) {
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    const tav49::RecordLine* fast = inOrder.readInOrder(line);
    if (fast == nullptr) continue;
    try {
      const tav49::RecordLine& general = tree.readAnyOrder(line);
      check(fast->type == general.type, "the two ways read another line type");
      const bool same = fast->type == tav49::LineType::kStart ? fast->start == general.start
                        : fast->type == tav49::LineType::kInterval
                            ? fast->interval == general.interval
                            : fast->end == general.end;
      check(same, "the two ways read other values");
    } catch (const tav49::Failure&) {
      check(false, "a line taken in order that the tree refuses");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
  const auto quiet = [](const std::string&) {};
  checkBothWays(bytes);

  tav49::Fleet fleet;
  constexpr int kWorkstations = 16;
  for (int i = 0; i < kWorkstations; ++i) {
    tav49::RecordStream toFleet("fuzz" + std::to_string(i), "4.9", fleet, quiet);
    feedSplit(toFleet, bytes, split);
  }
  const std::vector<bool> far = fleet.farFromTheRest();
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < fleet.runs().size(); ++i) {
    if (!far[i] && __builtin_add_overflow(sum, fleet.runs()[i].passesCompleted(), &sum)) {
      sum = ~std::uint64_t{0};
    }
  }
  const tav49::Figures figures = fleet.fleetFigures();
  check(figures.passes == sum, "fleet passes are not the sum of the runs'");
  check(figures.p50 <= figures.p99 && figures.p99 <= figures.p999 && figures.p999 <= figures.max,
        "fleet percentiles out of order");
  const std::string table = tav49::fleetTable(fleet);
  check(fleet.empty() == table.empty(), "a table without runs or runs without a table");

  tav49::IntervalCsv csv;
  tav49::RecordStream toCsv("fuzz", "4.9", csv, quiet);
  feedSplit(toCsv, bytes, split);
  const std::string rows = csv.take();
  std::size_t intervals = 0;
  for (const auto& run : fleet.runs()) intervals += run.intervals;
  intervals /= kWorkstations;
  // Every interval is a row; the seconds without a pass are rows of 0 passes besides.
  constexpr std::string_view kEmptySecond = ",0,0,,,,,,,,";
  std::size_t lines = 0;
  std::size_t lineStart = 0;
  for (std::size_t end = rows.find('\n'); end != std::string::npos;
       end = rows.find('\n', lineStart)) {
    if (!std::string_view(rows).substr(lineStart, end - lineStart).ends_with(kEmptySecond)) ++lines;
    lineStart = end + 1;
  }
  check(lines == intervals, "CSV rows differ from the intervals read");

  if (!fleet.empty() && figures.passes > 0) {
    tav49::PlotData plot(figures.first, figures.last);
    tav49::RecordStream toPlot("fuzz", "4.9", plot, quiet);
    feedSplit(toPlot, bytes, split);
    plot.finish();
    tav49::gnuplotScript(plot, tav49::PlotFormat::kSvg);
  }

  // At 80 columns and wider, rendered as the terminal gets it.
  for (const int columns : {80, 133}) {
    tav49::LineScreen screen(25, columns);
    tav49::drawLiveView(screen, fleet, {figures.last + 7'000'000, "a notice", {}});
    tav49::LinesView shown;
    std::string bytes;
    tav49::renderLines(screen, tav49::Charset::kUtf8, shown, bytes);
  }
  return 0;
}
