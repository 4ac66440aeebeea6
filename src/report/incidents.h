// What happened, in words: the incidents a fleet's records show, worst first. Found from
// the records alone (each run's seconds, kept by a Fleet made to keep them):
//   failed   a run that ended through the trap, a signal or a lost terminal;
//   stalled  a stretch without a pass ending of a second or more and at least
//            kStallFactor times the run's p50 (run_ranking.h);
//   slow     a workstation whose per-second p50 is at least kSlowFactor times the median
//            p50 of the other workstations in the same seconds, for kMinSpell seconds or
//            more (a spell ends at its first second that is not slow);
//   together more than half of the workstations with passes in a second, and at least two,
//            each at kSlowFactor times its own usual p50 (the median of its seconds), for
//            kMinSpell seconds or more: the server, not a workstation.
// Worst first: failed runs, then the others by the seconds of work they cost (a stall its
// length; a spell its length times the share of the usual passes it lost).
#pragma once

#include <string>
#include <vector>

#include "report/fleet.h"

namespace tav49 {

inline constexpr int kSlowFactor = 3;
inline constexpr Micros kMinSpell = 3 * kMicrosPerSecond;

enum class IncidentKind { kFailed, kStalled, kSlow, kTogether };

struct Incident {
  IncidentKind kind;
  std::string who;  // the workstation, or empty for the fleet
  Micros from = 0;
  Micros to = 0;      // == from for an incident at one moment
  double cost = 0;    // seconds of work lost, for the order
  std::string words;  // "stalled 10.2 s (one pass of 11.0 s)"
};

std::vector<Incident> findIncidents(const Fleet& fleet);

// A duration for words: "0.45 ms", "2.3 ms", "190 ms", "11.0 s".
std::string durationWords(Micros micros);

// One line per incident, the workstations' names aligned; a line saying there was none
// when there was none.
std::string incidentList(const std::vector<Incident>& incidents);

}  // namespace tav49
