/*
 * Keeps a summary of each run in its own fleet while the lines stream through to the other sink.
 * One run number serves both, so startRun must add to runs_ and fleet_ together.
 */
#include "report/run_spans.h"

namespace tav49 {

std::size_t RunSpans::startRun(const StartLine& start, const std::string& source) {
  runs_.push_back(to_.startRun(start, source));
  return fleet_.startRun(start, source);  // the run's index: no run is ever dropped here
}

void RunSpans::interval(std::size_t run, const IntervalLine& interval) {
  RunSummary& summary = fleet_.run(run);
  ++summary.intervals;
  summary.lastIntervalEnd = interval.end;
  // markLost measures a run's silence from this time, so each interval moves it on.
  summary.lastLineTime = interval.end;
  ++summary.lines;
  to_.interval(runs_[run], interval);
}

void RunSpans::end(std::size_t run, const EndLine& end) {
  fleet_.end(run, end);
  to_.end(runs_[run], end);
}

}  // namespace tav49
