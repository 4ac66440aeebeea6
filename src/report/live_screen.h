// The live fleet view on the 80x25 console: the fleet's last second and whole run, then a
// row per run, worst first. A run whose latest line is older than kStalledAfter (and that
// has not ended) is stalled: red, with the seconds since its line counting up.
#pragma once

#include <string>

#include "report/fleet.h"
#include "report/run_selection.h"
#include "screen/text_console.h"

namespace tav49 {

inline constexpr Micros kStalledAfter = 5 * kMicrosPerSecond;

struct LiveStatus {
  Micros now = 0;                           // the viewer's clock
  std::string notice;                       // the latest message about a file, or empty
  std::vector<MissingWorkstation> missing;  // expected, and no run found yet: shown first
};

// Seconds since the run's latest line, as the viewer knows it.
Micros sinceLastLine(const RunSummary& run, Micros now);
bool stalled(const RunSummary& run, Micros now);
// The runs in the order the view shows them: stalled ones (longest silent first), then
// failed, then running by their latest p99 (highest first), then those that ended well.
std::vector<std::size_t> liveOrder(const Fleet& fleet, Micros now);
// Writes every row of the view (79 columns, so nothing wraps or scrolls).
void drawLiveView(TextConsole& console, const Fleet& fleet, const LiveStatus& status);

// Text for the code page 437 console: each character of valid UTF-8 as its CP437 byte,
// "?" where there is none or where it would be a control code.
std::string cp437Text(std::string_view utf8);

inline constexpr int kLiveFirstRunRow = 7;
inline constexpr int kLiveLastRunRow = 23;

}  // namespace tav49
