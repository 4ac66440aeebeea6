/*
 * Sorts run numbers and not the runs themselves: each run's figures are gathered into a key, its
 * stall judged by longestStall against stallThreshold, and the numbers are sorted by those keys.
 * The result indexes the caller's vector.
 */
#include "report/run_ranking.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace tav49 {

Micros stallThreshold(std::uint64_t runP50) {
  // A p50 of 100 ms gives 500 ms, so the one-second floor holds; a p50 of 2 s gives 10 s.
  return std::max<Micros>(kMinStall, static_cast<Micros>(runP50) * kStallFactor);
}

Micros longestStall(const RunSummary& run) {
  const Micros longest = std::max(run.longestGap, static_cast<Micros>(run.maxUs));
  return longest >= stallThreshold(run.passTimes.percentile(50)) ? longest : 0;
}

std::vector<std::size_t> rankedRuns(const std::vector<RunSummary>& runs) {
  struct Key {
    bool failed;
    Micros stall;
    std::uint64_t p99, p50;
  };
  // Figures are taken once per run, since the sort asks for a key at every comparison.
  std::vector<Key> keys;
  keys.reserve(runs.size());
  for (const RunSummary& run : runs) {
    keys.push_back({run.failed(), longestStall(run), run.passTimes.percentile(99),
                    run.passTimes.percentile(50)});
  }
  std::vector<std::size_t> order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto key = [&](std::size_t i) {
    const Key& k = keys[i];
    // Descending figures as negated order keys: ~x sorts the highest first.
    return std::make_tuple(!k.failed, -k.stall, ~k.p99, ~k.p50,
                           std::cref(runs[i].start.workstation));
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  return order;
}

}  // namespace tav49
