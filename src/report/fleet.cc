/*
 * Sums the lines of many runs as they arrive and derives the figures of one run or of the whole
 * fleet on request. startRun hands out a number, and interval and end find their run with it
 * through indexOf_, so runs can be dropped or reordered while a reader still holds its number. The
 * merged histogram and the order of starts are caches filled by const methods; dropping,
 * reordering or taking over runs must be followed by runsChanged.
 */
#include "report/fleet.h"

#include <algorithm>

#include "report/run_ranking.h"

namespace tav49 {

Micros RunSummary::last() const {
  if (ended) return end.time;
  return intervals > 0 ? lastIntervalEnd : start.time;
}

std::uint64_t RunSummary::passesCompleted() const {
  return ended ? std::max(passes, end.passesCompleted) : passes;
}

const IntervalLine* RunSummary::latest() const {
  if (intervals == 0 || !keepsRecent) return nullptr;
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
  run.keepsRecent = !keepSeconds_;
  // The number returned is a place in indexOf_, not in runs_; the two can differ once keepRuns has
  // run. The caches need no reset here, as their users compare or adjust sizes with the grown
  // runs_.
  indexOf_.push_back(runs_.size() - 1);
  return indexOf_.size() - 1;
}

void Fleet::append(Fleet&& other) {
  for (RunSummary& run : other.runs_) {
    runs_.push_back(std::move(run));
    indexOf_.push_back(runs_.size() - 1);
  }
  other.runs_.clear();
  other.indexOf_.clear();
  runsChanged();
  other.runsChanged();
}

void Fleet::runsChanged() {
  fleetTimes_ = {};
  // An empty order differs in size from runs_, which makes byStart sort again even when a
  // reordering left the number of runs unchanged.
  byStart_.clear();
}

void Fleet::keepRuns(const std::vector<std::size_t>& indexes) {
  std::vector<RunSummary> kept;
  kept.reserve(indexes.size());
  // Runs not listed stay kGone. With runs 0, 1, 2 and indexes {2, 0}, the number that led to 0 now
  // leads to 1, that of 1 to kGone and that of 2 to 0. An index must not be listed twice, since
  // its run is moved out the first time.
  std::vector<std::size_t> newIndex(runs_.size(), kGone);
  for (const std::size_t i : indexes) {
    newIndex[i] = kept.size();
    kept.push_back(std::move(runs_[i]));
  }
  runs_ = std::move(kept);
  for (std::size_t& index : indexOf_) index = index == kGone ? kGone : newIndex[index];
  runsChanged();
}

void Fleet::forget(const std::string& source) {
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    if (runs_[i].source != source) kept.push_back(i);
  }
  keepRuns(kept);
}

void Fleet::interval(std::size_t id, const IntervalLine& interval) {
  if (indexOf_[id] == kGone) return;
  RunSummary& run = runs_[indexOf_[id]];
  // Read before lastIntervalEnd and intervals change below. An interval that starts before the
  // previous end gives a negative gap, which leaves longestGap alone.
  const Micros previousEnd = run.intervals > 0 ? run.lastIntervalEnd : run.start.time;
  run.longestGap = std::max(run.longestGap, interval.start - previousEnd);
  run.passTimes.addBuckets(interval.buckets);
  countInFleet(indexOf_[id], interval);
  run.passes += interval.passes;
  run.maxUs = std::max(run.maxUs, interval.pass.max);
  run.lastIntervalEnd = interval.end;
  if (keepSeconds_) {
    run.seconds.push_back({interval.start, interval.pass.max, interval.pass.p50, interval.passes});
  } else {
    // The count does not include this interval yet: the fourth one finds 3 and overwrites slot 0,
    // the oldest.
    run.recent[run.intervals % run.recent.size()] = interval;
  }
  ++run.intervals;
  run.lastLineTime = interval.end;
  ++run.lines;
}

void Fleet::end(std::size_t id, const EndLine& end) {
  if (indexOf_[id] == kGone) return;
  RunSummary& run = runs_[indexOf_[id]];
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

void percentiles(const SparseHistogram& histogram, std::uint64_t exactMax, Figures& figures) {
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

const std::vector<std::size_t>& Fleet::byStart() const {
  // Starts never change and runsChanged clears the order, so a size that still matches means it is
  // current.
  if (byStart_.size() == runs_.size()) return byStart_;
  byStart_.resize(runs_.size());
  for (std::size_t i = 0; i < byStart_.size(); ++i) byStart_[i] = i;
  std::sort(byStart_.begin(), byStart_.end(),
            [&](std::size_t a, std::size_t b) { return runs_[a].first() < runs_[b].first(); });
  return byStart_;
}

std::vector<bool> Fleet::farFromTheRest() const {
  std::vector<bool> far(runs_.size(), false);
  const std::vector<std::size_t>& order = byStart();
  // Runs in order of their starts, in groups whose spans lie within kFarFromTheRest of
  // each other.
  std::vector<std::pair<std::size_t, std::size_t>> groups;  // [begin, end) of order
  Micros groupLast = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const RunSummary& run = runs_[order[k]];
    // With the limit of one day, hour-long runs starting at hour 0, hour 1 and day 5 form the
    // groups {0, 1} and {2}, and only the last run is far.
    if (k == 0 || run.first() - groupLast > kFarFromTheRest) {
      groups.emplace_back(k, k);
      groupLast = run.last();
    }
    groups.back().second = k + 1;
    // A short run begun inside a longer one must not pull the group's end back.
    groupLast = std::max(groupLast, run.last());
  }
  const bool together = std::any_of(groups.begin(), groups.end(), [](const auto& group) {
    return group.second - group.first > 1;
  });
  // When each run stands alone, there is no rest to be far from, so none is marked.
  if (!together) return far;
  for (const auto& [begin, end] : groups) {
    if (end - begin == 1) far[order[begin]] = true;
  }
  return far;
}

Figures Fleet::fleetFigures() const {
  Figures figures;
  std::uint64_t max = 0;
  const std::vector<bool> far = farFromTheRest();
  // The kept histogram holds the runs counted when it was last asked for: made anew when
  // one of them is now far from the rest, the runs newly counted merged in.
  FleetTimes& kept = fleetTimes_;
  kept.counted.resize(runs_.size(), false);
  bool farNow = false;
  // A run counted earlier becomes far when others come to lie together without it; its times are
  // then shed by building the histogram anew.
  for (std::size_t i = 0; i < runs_.size(); ++i) farNow = farNow || (kept.counted[i] && far[i]);
  if (!kept.kept || farNow) {
    kept = {.kept = true, .counted = std::vector<bool>(runs_.size(), false), .times = {}};
  }
  bool first = true;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    if (far[i]) continue;
    const RunSummary& run = runs_[i];
    figures.first = first ? run.first() : std::min(figures.first, run.first());
    figures.last = first ? run.last() : std::max(figures.last, run.last());
    first = false;
    // An end line's count can be as large as 2^53: the sum stops at the largest count.
    if (__builtin_add_overflow(figures.passes, run.passesCompleted(), &figures.passes)) {
      figures.passes = ~std::uint64_t{0};
    }
    ++figures.runs;
    // Once the flag is set, countInFleet adds this run's later intervals, so merging its whole
    // histogram again would count its passes twice.
    if (!kept.counted[i]) {
      kept.times.merge(run.passTimes);
      kept.counted[i] = true;
    }
    max = std::max(max, run.maxUs);
    figures.longestGap = std::max(figures.longestGap, run.longestGap);
  }
  figures.passesPerSecond = rate(figures.passes, figures.first, figures.last);
  percentiles(kept.times, max, figures);
  return figures;
}

std::vector<std::size_t> Fleet::worstFirst() const {
  return rankedRuns(runs_);
}

Fleet::Second Fleet::mergedSecond(Micros second) const {
  Second merged;
  for (const RunSummary& run : runs_) {
    // Slots fill from 0 up, so until the array is full the remaining ones hold defaults and must
    // not be compared.
    const std::size_t kept = run.keepsRecent ? std::min(run.intervals, run.recent.size()) : 0;
    for (std::size_t k = 0; k < kept; ++k) {
      const IntervalLine& interval = run.recent[k];
      if (interval.start != second) continue;
      merged.passTimes.addBuckets(interval.buckets);
      merged.passes += interval.passes;
      merged.maxUs = std::max(merged.maxUs, interval.pass.max);
    }
  }
  return merged;
}

Micros Fleet::latestIntervalStart() const {
  Micros latest = 0;
  const std::vector<bool> far = farFromTheRest();
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    const IntervalLine* interval = runs_[i].latest();
    if (interval && !far[i]) latest = std::max(latest, interval->start);
  }
  return latest;
}

}  // namespace tav49
