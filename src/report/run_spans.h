// The runs of a reading as far as where they lie in time and how they ended (the start
// and end lines, the latest interval's end), every line passed on to another sink: for a
// report that writes the intervals as they come (the CSV) and needs of the runs only
// which lie far from the rest, which are lost and how they ended. The runs' pass
// figures stay empty, so no histogram is merged.
#pragma once

#include <vector>

#include "report/fleet.h"

namespace tav49 {

class RunSpans : public RecordSink {
 public:
  explicit RunSpans(RecordSink& to) : to_(to) {}
  std::size_t startRun(const StartLine& start, const std::string& source) override;
  void interval(std::size_t run, const IntervalLine& interval) override;
  void end(std::size_t run, const EndLine& end) override;

  Fleet& fleet() { return fleet_; }

 private:
  RecordSink& to_;
  Fleet fleet_;
  std::vector<std::size_t> runs_;  // per run read: its number in `to`
};

}  // namespace tav49
