// The live fleet view on 25 lines as wide as the terminal (at least 80): the fleet's last second
// and whole run, then a row per run, worst first. A run whose latest line is older than
// kStalledAfter (and that has not ended) is stalled: red, its figures blank, the seconds since its
// line counting up. A running one whose latest second ended less than a third of the running runs'
// median passes is marked slow (yellow). Pass times of 100 s or more are in seconds.
#pragma once

#include <string>

#include "report/fleet.h"
#include "report/run_selection.h"
#include "screen/line_screen.h"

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
// The first `count` runs in the order the view shows them: stalled ones (longest silent
// first), then failed, then running by their latest p99 (highest first), then those that
// ended well.
std::vector<std::size_t> liveOrder(const Fleet& fleet, Micros now, std::size_t count);
// Writes every line of the view; the last column holds what does not fit before it (the
// state, the notice) as far as the screen is wide.
void drawLiveView(LineScreen& screen, const Fleet& fleet, const LiveStatus& status);

// Text for the code page 437 console: each character of valid UTF-8 as its CP437 byte,
// "?" where there is none or where it would be a control code.
std::string cp437Text(std::string_view utf8);

inline constexpr int kLiveFirstRunRow = 7;
inline constexpr int kLiveLastRunRow = 23;

}  // namespace tav49
