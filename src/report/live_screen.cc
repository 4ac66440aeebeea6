#include "report/live_screen.h"

#include <algorithm>
#include <tuple>

#include "base/utf8.h"
#include "report/display_text.h"
#include "report/fleet_table.h"
#include "screen/cp437.h"

namespace tav49 {
namespace {

constexpr int kWhite = 15;
constexpr int kGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kYellow = 14;
constexpr int kCyan = 11;
constexpr int kRed = 12;
constexpr int kSlowPace = 3;

std::string fit(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  text.append(width - text.size(), ' ');
  return text;
}

std::string right(const std::string& text, std::size_t width) {
  if (text.size() >= width) return text.substr(0, width);
  return std::string(width - text.size(), ' ') + text;
}

void putRow(LineScreen& screen, int row, int colour, const std::string& text) {
  screen.setLine(row, colour, text);
}

// A name in the workstation column: cut to 11 characters and "»" when longer than 12.
std::string nameCell(const std::string& name) {
  std::string text = cp437Text(name);
  if (text.size() > 12) text = text.substr(0, 11) + static_cast<char>(0xAF);
  return text;
}

// A pass time for a column of 10: milliseconds, or seconds from 100 s on, so that a long
// pass never runs into its neighbour.
std::string liveTime(std::uint64_t micros) {
  if (micros < 100 * static_cast<std::uint64_t>(kMicrosPerSecond)) return millisecondsText(micros);
  return secondsWithTenths(static_cast<std::int64_t>(micros)) + " s";
}

// A column of `width` that always begins with a blank.
std::string column(const std::string& text, std::size_t width) {
  // Piece by piece: GCC 12 at -O3 warns of a " " + std::string falsely.
  std::string cell(1, ' ');
  cell += right(text, width - 1);
  return cell;
}

// The figures of a row; blank where they would be stale (a stalled run).
struct RowFigures {
  std::string rate, p50, p99, max;
};

RowFigures figuresOf(const std::string& rate, std::uint64_t p50, std::uint64_t p99,
                     std::uint64_t max) {
  return {rate, liveTime(p50), liveTime(p99), liveTime(max)};
}

// workstation(12) pass/s(9) p50 ms(10) p99 ms(10) max ms(10) last line(10) state
std::string rowText(const std::string& name, const RowFigures& figures, const std::string& since,
                    const std::string& state) {
  return fit(nameCell(name), 12) + right(figures.rate, 9) + column(figures.p50, 10) +
         column(figures.p99, 10) + column(figures.max, 10) + right(since, 10) + "  " +
         cp437Text(state);
}

// The median of the passes in the latest second of the runs still running (not stalled).
double medianPace(const Fleet& fleet, Micros now) {
  std::vector<std::uint64_t> passes;
  for (const RunSummary& run : fleet.runs()) {
    if (run.ended || stalled(run, now) || !run.latest()) continue;
    passes.push_back(run.latest()->passes);
  }
  if (passes.size() < 2) return 0;
  std::sort(passes.begin(), passes.end());
  const std::size_t n = passes.size();
  return n % 2 == 1 ? static_cast<double>(passes[n / 2])
                    : (static_cast<double>(passes[n / 2 - 1]) + passes[n / 2]) / 2;
}

// The second a run's row shows: its latest, but for a run that has ended, whose latest
// second ended with it, the whole second before; none when it has no whole second.
const IntervalLine* shownSecond(const RunSummary& run) {
  if (!run.ended || run.intervals == 0) return run.latest();
  if (run.intervals == 1) return nullptr;
  return &run.recent[(run.intervals - 2) % run.recent.size()];
}

std::string secondsSince(Micros micros) {
  return std::to_string(micros / kMicrosPerSecond) + " s";
}

}  // namespace

std::string cp437Text(std::string_view utf8) {
  const std::string clean = printableText(utf8);
  std::string out;
  std::size_t at = 0;
  while (at < clean.size()) {
    char32_t cp = 0;
    std::size_t length = utf8CharacterAt(clean, at, cp);
    if (length == 0) {  // printableText leaves no such byte; one would show as "?"
      cp = '?';
      length = 1;
    }
    const int byte = cp437FromUnicode(cp);
    out += byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
    at += length;
  }
  return out;
}

Micros sinceLastLine(const RunSummary& run, Micros now) {
  const Micros at = run.seenAt != 0 ? run.seenAt : run.lastLineTime;
  return std::max<Micros>(0, now - at);
}

bool stalled(const RunSummary& run, Micros now) {
  return !run.ended && sinceLastLine(run, now) > kStalledAfter;
}

std::vector<std::size_t> liveOrder(const Fleet& fleet, Micros now, std::size_t count) {
  // Each run's key made once; the keys are all different (the index is the last).
  struct Key {
    int group;
    Micros silence;
    std::uint64_t notP99;
    const std::string* name;
    std::size_t index;
    bool operator<(const Key& other) const {
      return std::tie(group, silence, notP99, *name, index) <
             std::tie(other.group, other.silence, other.notP99, *other.name, other.index);
    }
  };
  const auto& runs = fleet.runs();
  std::vector<Key> keys;
  keys.reserve(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const RunSummary& run = runs[i];
    const int group = stalled(run, now) ? 0 : run.failed() ? 1 : !run.ended ? 2 : 3;
    const IntervalLine* latest = run.latest();
    const std::uint64_t p99 = latest ? latest->pass.p99 : 0;
    keys.push_back(
        {group, -sinceLastLine(run, now) * (group == 0), ~p99, &run.start.workstation, i});
  }
  const auto shown = keys.begin() + static_cast<std::ptrdiff_t>(std::min(count, keys.size()));
  std::partial_sort(keys.begin(), shown, keys.end());
  std::vector<std::size_t> order;
  order.reserve(static_cast<std::size_t>(shown - keys.begin()));
  for (auto key = keys.begin(); key != shown; ++key) order.push_back(key->index);
  return order;
}

void drawLiveView(LineScreen& screen, const Fleet& fleet, const LiveStatus& status) {
  const auto width = static_cast<std::size_t>(screen.columns());
  const Micros now = status.now;
  const auto& runs = fleet.runs();
  const auto silent = static_cast<std::size_t>(std::count_if(
      runs.begin(), runs.end(), [&](const RunSummary& r) { return stalled(r, now); }));
  const auto ended = static_cast<std::size_t>(
      std::count_if(runs.begin(), runs.end(), [](const RunSummary& r) { return r.ended; }));
  std::string title = "Tav49 fleet  " + std::to_string(runs.size()) + " workstations";
  if (silent > 0) title += ", " + std::to_string(silent) + " stalled";
  if (ended > 0) title += ", " + std::to_string(ended) + " ended";
  const std::string clock = clockOfDay(now) + " UTC";
  putRow(screen, 1, kYellow, fit(title, width - clock.size()) + clock);
  putRow(screen, 2, kGrey, "");
  putRow(screen, 3, kWhite,
         "workstation    pass/s    p50 ms    p99 ms    max ms  last line  state");

  // The fleet's last complete second: the one before the latest any record has reached,
  // so that every workstation has written its line for it.
  const Micros second = fleet.latestIntervalStart() - kMicrosPerSecond;
  const Fleet::Second last = fleet.mergedSecond(second);
  putRow(screen, 4, kCyan,
         rowText("fleet 1 s",
                 figuresOf(std::to_string(last.passes), last.passTimes.percentile(50),
                           last.passTimes.percentile(99), last.maxUs),
                 "", last.passes > 0 ? "second " + clockOfDay(second) : "no second yet"));
  const Figures whole = fleet.fleetFigures();
  putRow(screen, 5, kCyan,
         rowText("fleet run",
                 figuresOf(rateText(whole.passesPerSecond), whole.p50, whole.p99, whole.max), "",
                 runs.empty()
                     ? "no record yet"
                     : std::to_string(whole.passes) + " passes since " + clockOfDay(whole.first)));
  putRow(screen, 6, kGrey, std::string(width, static_cast<char>(0xC4)));

  const std::size_t rowsFree = static_cast<std::size_t>(kLiveLastRunRow - kLiveFirstRunRow + 1);
  const std::vector<std::size_t> order =
      liveOrder(fleet, now, rowsFree - std::min(rowsFree, status.missing.size()));
  const double pace = medianPace(fleet, now);
  int row = kLiveFirstRunRow;
  for (const MissingWorkstation& station : status.missing) {
    if (row > kLiveLastRunRow) break;
    putRow(screen, row++, kRed,
           fit(cp437Text(station.name), 12) + right("-", 9) + right("-", 10) + right("-", 10) +
               right("-", 10) + right("-", 10) + "  " + missingText(station));
  }
  for (const std::size_t index : order) {
    if (row > kLiveLastRunRow) break;
    const RunSummary& run = runs[index];
    const IntervalLine* latest = shownSecond(run);
    const bool silentRun = stalled(run, now);
    // Far below the fleet's pace: a third of the median passes of the running runs.
    const bool slow = !silentRun && !run.ended && latest &&
                      static_cast<double>(latest->passes) * kSlowPace < pace;
    const std::string state = silentRun   ? "STALLED"
                              : run.ended ? "ended: " + endingText(run)
                              : slow      ? "running, slow"
                                          : "running";
    const int colour = silentRun || run.failed() ? kRed
                       : slow                    ? kYellow
                       : run.ended               ? kDarkGrey
                                                 : kGrey;
    // A stalled run's latest figures are old news: only its silence is shown.
    const RowFigures figures =
        silentRun ? RowFigures{}
                  : figuresOf(latest ? std::to_string(latest->passes) : "-",
                              latest ? latest->pass.p50 : 0, latest ? latest->pass.p99 : 0,
                              latest ? latest->pass.max : 0);
    putRow(screen, row++, colour,
           rowText(run.start.workstation, figures, secondsSince(sinceLastLine(run, now)), state));
  }
  while (row <= kLiveLastRunRow) putRow(screen, row++, kGrey, "");
  const std::size_t rows = status.missing.size() + runs.size();
  const std::size_t shown = std::min(rows, rowsFree);
  putRow(screen, 24, kGrey,
         shown < rows ? std::to_string(rows - shown) + " more not shown; the worst are shown first"
                      : "");
  putRow(screen, 25, status.notice.empty() ? kGrey : kYellow,
         "q quits" + (status.notice.empty() ? "" : "  " + cp437Text(status.notice)));
}

}  // namespace tav49
