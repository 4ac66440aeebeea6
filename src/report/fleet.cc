#include "report/fleet.h"

#include <algorithm>
#include <tuple>

namespace tav49 {

Micros RunSummary::last() const {
  if (ended) return end.time;
  return intervals > 0 ? lastIntervalEnd : start.time;
}

std::uint64_t RunSummary::passesCompleted() const {
  return ended ? std::max(passes, end.passesCompleted) : passes;
}

const IntervalLine* RunSummary::latest() const {
  if (intervals == 0) return nullptr;
  return &recent[(intervals - 1) % recent.size()];
}

bool RunSummary::failed() const {
  const Ending e = ending();
  return e == Ending::kTrap || e == Ending::kSignal || e == Ending::kTerminal || e == Ending::kLost;
}

std::size_t Fleet::startRun(const StartLine& start, const std::string& source) {
  RunSummary& run = runs_.emplace_back();
  run.start = start;
  run.source = source;
  run.lastLineTime = start.time;
  run.lines = 1;
  return runs_.size() - 1;
}

void Fleet::append(Fleet&& other) {
  for (RunSummary& run : other.runs_) runs_.push_back(std::move(run));
  other.runs_.clear();
}

void Fleet::keepRuns(const std::vector<std::size_t>& indexes) {
  std::vector<RunSummary> kept;
  kept.reserve(indexes.size());
  for (const std::size_t i : indexes) kept.push_back(std::move(runs_[i]));
  runs_ = std::move(kept);
}

void Fleet::interval(std::size_t index, const IntervalLine& interval) {
  RunSummary& run = runs_[index];
  const Micros previousEnd = run.intervals > 0 ? run.lastIntervalEnd : run.start.time;
  run.longestGap = std::max(run.longestGap, interval.start - previousEnd);
  for (const auto& [lower, count] : interval.buckets) run.passTimes.addBucket(lower, count);
  run.passes += interval.passes;
  run.maxUs = std::max(run.maxUs, interval.pass.max);
  run.lastIntervalEnd = interval.end;
  run.recent[run.intervals % run.recent.size()] = interval;
  ++run.intervals;
  run.lastLineTime = interval.end;
  ++run.lines;
}

void Fleet::end(std::size_t index, const EndLine& end) {
  RunSummary& run = runs_[index];
  const Micros previousEnd = run.intervals > 0 ? run.lastIntervalEnd : run.start.time;
  run.longestGap = std::max(run.longestGap, end.time - previousEnd);
  run.ended = true;
  run.end = end;
  run.lastLineTime = end.time;
  ++run.lines;
}

namespace {

double rate(std::uint64_t passes, Micros first, Micros last) {
  if (last <= first) return 0;
  return static_cast<double>(passes) * kMicrosPerSecond / static_cast<double>(last - first);
}

void percentiles(const Histogram& histogram, std::uint64_t exactMax, Figures& figures) {
  figures.p50 = histogram.percentile(50);
  figures.p90 = histogram.percentile(90);
  figures.p99 = histogram.percentile(99);
  figures.p999 = histogram.percentile(99.9);
  figures.max = exactMax;
}

}  // namespace

Figures Fleet::figuresOf(const RunSummary& run) {
  Figures figures;
  figures.first = run.first();
  figures.last = run.last();
  figures.passes = run.passesCompleted();
  figures.passesPerSecond = rate(figures.passes, figures.first, figures.last);
  percentiles(run.passTimes, run.maxUs, figures);
  figures.longestGap = run.longestGap;
  return figures;
}

Figures Fleet::fleetFigures() const {
  Figures figures;
  Histogram merged;
  std::uint64_t max = 0;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    const RunSummary& run = runs_[i];
    figures.first = i == 0 ? run.first() : std::min(figures.first, run.first());
    figures.last = i == 0 ? run.last() : std::max(figures.last, run.last());
    figures.passes += run.passesCompleted();
    merged.merge(run.passTimes);
    max = std::max(max, run.maxUs);
    figures.longestGap = std::max(figures.longestGap, run.longestGap);
  }
  figures.passesPerSecond = rate(figures.passes, figures.first, figures.last);
  percentiles(merged, max, figures);
  return figures;
}

std::vector<std::size_t> Fleet::worstFirst() const {
  std::vector<std::size_t> order(runs_.size());
  std::vector<Figures> figures;
  figures.reserve(runs_.size());
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    order[i] = i;
    figures.push_back(figuresOf(runs_[i]));
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::make_tuple(!runs_[a].failed(), figures[b].p99, figures[b].p50,
                           std::cref(runs_[a].start.workstation)) <
           std::make_tuple(!runs_[b].failed(), figures[a].p99, figures[a].p50,
                           std::cref(runs_[b].start.workstation));
  });
  return order;
}

Fleet::Second Fleet::mergedSecond(Micros second) const {
  Second merged;
  for (const RunSummary& run : runs_) {
    const std::size_t kept = std::min(run.intervals, run.recent.size());
    for (std::size_t k = 0; k < kept; ++k) {
      const IntervalLine& interval = run.recent[k];
      if (interval.start != second) continue;
      for (const auto& [lower, count] : interval.buckets) {
        merged.passTimes.addBucket(lower, count);
      }
      merged.passes += interval.passes;
      merged.maxUs = std::max(merged.maxUs, interval.pass.max);
    }
  }
  return merged;
}

Micros Fleet::latestIntervalStart() const {
  Micros latest = 0;
  for (const RunSummary& run : runs_) {
    if (const IntervalLine* interval = run.latest()) latest = std::max(latest, interval->start);
  }
  return latest;
}

}  // namespace tav49
