// Which runs a report counts. By default each workstation's latest run in the files given
// (a record appended to by several runs holds them all; the earlier ones are named, not
// counted); with allRuns every run. The workstations expected (a host list) that have no
// run are rows of their own; a run whose record stopped without an end line while the
// rest of the fleet went on is lost.
#pragma once

#include <string>
#include <vector>

#include "report/fleet.h"

namespace tav49 {

struct MissingWorkstation {
  std::string name;  // as the list of expected ones gives it
  bool recordFound;  // a record file of its name holds no run: "no start line"
};

struct RunChoice {
  bool allRuns = false;
  std::vector<std::string> expected;  // workstation names, matched without regard to case
  std::vector<std::string> files;     // the record files read, whose names may be stations'
};

struct ChosenRuns {
  std::vector<std::string> leftOut;  // the earlier runs not counted, "WS6 (2026-12-23 19:20:01)"
  std::vector<MissingWorkstation> missing;
};

// Passes on to `to` the lines of the runs a chosen fleet counts, for a second reading of
// the same files (CSV, plot); the other runs' lines go nowhere.
class ChosenRunsOnly : public RecordSink {
 public:
  ChosenRunsOnly(const Fleet& chosen, RecordSink& to);
  std::size_t startRun(const StartLine& start, const std::string& source) override;
  void interval(std::size_t run, const IntervalLine& interval) override;
  void end(std::size_t run, const EndLine& end) override;

 private:
  static constexpr std::size_t kDropped = static_cast<std::size_t>(-1);
  const Fleet& chosen_;
  RecordSink& to_;
  std::vector<std::size_t> runs_;  // per run read: its number in `to`, or kDropped
};

// Keeps the runs counted in fleet, marks those lost (no end line, and the fleet's newest
// line more than stalledAfter later than their own), and tells what it left out.
ChosenRuns chooseRuns(Fleet& fleet, const RunChoice& choice, Micros stalledAfter);

// The expected workstations that no run of the fleet is of, in the order expected.
std::vector<MissingWorkstation> missingWorkstations(const Fleet& fleet,
                                                    const std::vector<std::string>& expected,
                                                    const std::vector<std::string>& files);

// "no record" or "no start line".
std::string missingText(const MissingWorkstation& missing);
// The line that names the runs left out, for standard error; empty when none was.
std::string leftOutLine(const ChosenRuns& chosen);
// Every workstation ran clean: each run counted ended by Q, a count or a time, and none
// expected is missing.
bool ranClean(const Fleet& fleet, const ChosenRuns& chosen);

}  // namespace tav49
