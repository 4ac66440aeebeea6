/*
 * Picks the runs to count, cuts the fleet down to them, then judges what is left: which runs are
 * lost and which expected workstations have none. ChosenRunsOnly and ranClean read the fleet after
 * that cut, so chooseRuns comes first. In a later reading ChosenRunsOnly compares each start line
 * with the kept runs, and the run number it hands out then decides where the interval and end
 * lines go.
 */
#include "report/run_selection.h"

#include <algorithm>
#include <map>
#include <set>

#include "report/record_time.h"

namespace tav49 {
namespace {

std::string lowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A record file's name as a workstation's: "records/ws9.jsonl" is ws9.
std::string stationOfFile(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // Cut at the first dot, so "WS9.old.jsonl" is ws9 too; a name without a dot stays whole.
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return lowerCased(name);
}

// Silence is measured against the newest line in the fleet, not against the clock. With
// stalledAfter at 10 s and the newest line at 100 s, a run without an end line last heard at 89 s
// is lost, one at 90 s is not.
void markLost(Fleet& fleet, Micros stalledAfter) {
  Micros newest = 0;
  for (const RunSummary& run : fleet.runs()) newest = std::max(newest, run.lastLineTime);
  for (std::size_t i = 0; i < fleet.runs().size(); ++i) {
    RunSummary& run = fleet.run(i);
    run.lost = !run.ended && newest - run.lastLineTime > stalledAfter;
  }
}

}  // namespace

ChosenRuns chooseRuns(Fleet& fleet, const RunChoice& choice, Micros stalledAfter) {
  ChosenRuns chosen;
  std::vector<std::size_t> kept;
  if (choice.allRuns) {
    for (std::size_t i = 0; i < fleet.runs().size(); ++i) kept.push_back(i);
  } else {
    // The latest start of each name; of two equal ones the one read later.
    std::map<std::string, std::size_t> latest;
    for (std::size_t i = 0; i < fleet.runs().size(); ++i) {
      const auto [at, inserted] = latest.try_emplace(fleet.runs()[i].start.workstation, i);
      // try_emplace leaves an entry that is already there alone, so a later start has to replace
      // it here.
      if (!inserted && fleet.runs()[at->second].start.time <= fleet.runs()[i].start.time) {
        at->second = i;
      }
    }
    for (std::size_t i = 0; i < fleet.runs().size(); ++i) {
      const RunSummary& run = fleet.runs()[i];
      if (latest[run.start.workstation] == i) {
        kept.push_back(i);
      } else {
        chosen.leftOut.push_back(run.start.workstation + " (" + secondsText(run.start.time) + ")");
      }
    }
  }
  // This comes before markLost, so that a run left out cannot set the newest time the others are
  // measured against.
  fleet.keepRuns(kept);
  markLost(fleet, stalledAfter);
  chosen.missing = missingWorkstations(fleet, choice.expected, choice.files);
  return chosen;
}

std::vector<MissingWorkstation> missingWorkstations(const Fleet& fleet,
                                                    const std::vector<std::string>& expected,
                                                    const std::vector<std::string>& files) {
  if (expected.empty()) return {};  // the live view asks every second
  std::set<std::string> present;
  for (const RunSummary& run : fleet.runs()) present.insert(lowerCased(run.start.workstation));
  std::set<std::string> stations;
  for (const std::string& file : files) stations.insert(stationOfFile(file));
  std::vector<MissingWorkstation> missing;
  for (const std::string& name : expected) {
    const std::string lower = lowerCased(name);
    if (present.count(lower) == 0) missing.push_back({name, stations.count(lower) > 0});
  }
  return missing;
}

ChosenRunsOnly::ChosenRunsOnly(const Fleet& chosen, RecordSink& to) : chosen_(chosen), to_(to) {}

std::size_t ChosenRunsOnly::startRun(const StartLine& start, const std::string& source) {
  // A run is known again by its source and the identity in its start line, because its number in
  // this reading need not be its number in the chosen fleet.
  const bool counted =
      std::any_of(chosen_.runs().begin(), chosen_.runs().end(), [&](const RunSummary& run) {
        return run.source == source && run.start.time == start.time && run.start.pid == start.pid &&
               run.start.workstation == start.workstation && run.start.host == start.host;
      });
  // A dropped run takes a place as well, since the number returned is an index into runs_: with
  // the second of three runs dropped, the third is still number 2 here, whatever number to_ gave
  // it.
  runs_.push_back(counted ? to_.startRun(start, source) : kDropped);
  return runs_.size() - 1;
}

void ChosenRunsOnly::interval(std::size_t run, const IntervalLine& interval) {
  if (runs_[run] != kDropped) to_.interval(runs_[run], interval);
}

void ChosenRunsOnly::end(std::size_t run, const EndLine& end) {
  if (runs_[run] != kDropped) to_.end(runs_[run], end);
}

std::string missingText(const MissingWorkstation& missing) {
  return missing.recordFound ? "no start line" : "no record";
}

std::string leftOutLine(const ChosenRuns& chosen) {
  if (chosen.leftOut.empty()) return {};
  std::string line = "earlier runs left out (--all-runs counts them): ";
  for (std::size_t i = 0; i < chosen.leftOut.size(); ++i) {
    line += (i > 0 ? ", " : "") + chosen.leftOut[i];
  }
  return line;
}

bool ranClean(const Fleet& fleet, const ChosenRuns& chosen) {
  return chosen.missing.empty() &&
         std::all_of(fleet.runs().begin(), fleet.runs().end(), [](const RunSummary& run) {
           const Ending e = run.ending();
           return e == Ending::kQuit || e == Ending::kPasses || e == Ending::kDuration;
         });
}

}  // namespace tav49
