#include "report/incidents.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "report/display_text.h"
#include "report/fleet_table.h"
#include "report/run_ranking.h"

namespace tav49 {
namespace {

// The middle value, or the mean of the two middle ones; found without sorting them all.
double medianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  const std::size_t n = values.size();
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (n % 2 == 1) return *middle;
  return (*std::max_element(values.begin(), middle) + *middle) / 2;
}

std::string rateWords(double perSecond) {
  char text[32];
  std::snprintf(text, sizeof text, perSecond < 10 ? "%.1f" : "%.0f", perSecond);
  return text;
}

std::string factorWords(double factor) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0fx", factor);
  return text;
}

std::string timeWords(Micros from, Micros to) {
  return from == to ? clockOfDay(from) : clockOfDay(from) + "-" + clockOfDay(to);
}

double seconds(Micros micros) {
  return static_cast<double>(micros) / kMicrosPerSecond;
}

// One interval of one run, for grouping the fleet's seconds.
struct Entry {
  Micros second;
  std::size_t run;
  std::size_t index;  // into the run's seconds
};

// The runs' seconds as entries in order of their seconds, put there by counting, when
// they lie on one grid of whole seconds (as the writers' seconds do, unless a clock was
// stepped by a fraction) over a span not far longer than their number; the entries of one
// second in the runs' order. False, with nothing listed, if not.
bool listedByCounting(const std::vector<RunSummary>& runs, std::size_t all,
                      std::vector<Entry>& entries) {
  Micros first = 0;
  Micros last = 0;
  bool any = false;
  for (const RunSummary& run : runs) {
    for (const RunSecond& second : run.seconds) {
      first = any ? std::min(first, second.start) : second.start;
      last = any ? std::max(last, second.start) : second.start;
      any = true;
    }
  }
  if (!any) return true;
  const auto slots = static_cast<std::uint64_t>(last - first) / kMicrosPerSecond + 1;
  if (slots > 4 * all) return false;
  std::vector<std::size_t> at(slots + 1, 0);  // where each second's entries begin
  for (const RunSummary& run : runs) {
    for (const RunSecond& second : run.seconds) {
      const Micros offset = second.start - first;
      if (offset % kMicrosPerSecond != 0) return false;
      ++at[static_cast<std::size_t>(offset / kMicrosPerSecond) + 1];
    }
  }
  for (std::size_t k = 1; k <= slots; ++k) at[k] += at[k - 1];
  entries.resize(all);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    for (std::size_t i = 0; i < runs[r].seconds.size(); ++i) {
      const Micros start = runs[r].seconds[i].start;
      entries[at[static_cast<std::size_t>((start - first) / kMicrosPerSecond)]++] = {start, r, i};
    }
  }
  return true;
}

// The fleet's intervals grouped by second: [begin, end) ranges of `entries`, in time order.
// The runs' put together in order by counting when they can be; else each run's put in
// order if they are not (its clock was stepped), and then the runs' merged, two at a time.
std::vector<std::pair<std::size_t, std::size_t>> bySecond(const std::vector<RunSummary>& runs,
                                                          std::vector<Entry>& entries) {
  std::size_t all = 0;
  for (const RunSummary& run : runs) all += run.seconds.size();
  if (runs.size() < 2 || !listedByCounting(runs, all, entries)) {
    std::vector<std::size_t> starts;  // of each run's entries, and the end of all
    entries.reserve(all);
    for (std::size_t r = 0; r < runs.size(); ++r) {
      starts.push_back(entries.size());
      for (std::size_t i = 0; i < runs[r].seconds.size(); ++i) {
        entries.push_back({runs[r].seconds[i].start, r, i});
      }
    }
    starts.push_back(entries.size());
    const auto earlier = [](const Entry& a, const Entry& b) {
      return std::tie(a.second, a.run) < std::tie(b.second, b.run);
    };
    const auto at = [&](std::size_t k) { return entries.begin() + static_cast<std::ptrdiff_t>(k); };
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
      if (!std::is_sorted(at(starts[k]), at(starts[k + 1]), earlier)) {
        std::sort(at(starts[k]), at(starts[k + 1]), earlier);
      }
    }
    for (std::size_t width = 1; width + 1 < starts.size(); width *= 2) {
      for (std::size_t k = 0; k + width + 1 < starts.size(); k += 2 * width) {
        const std::size_t last = std::min(k + 2 * width, starts.size() - 1);
        std::inplace_merge(at(starts[k]), at(starts[k + width]), at(starts[last]), earlier);
      }
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  for (std::size_t at = 0; at < entries.size();) {
    std::size_t end = at;
    while (end < entries.size() && entries[end].second == entries[at].second) ++end;
    groups.emplace_back(at, end);
    at = end;
  }
  return groups;
}

// The run's stalls, and its failure if it failed.
void findStalls(const RunSummary& run, std::vector<Incident>& out) {
  const Micros threshold = stallThreshold(run.passTimes.percentile(50));
  Micros previousEnd = run.start.time;
  for (const RunSecond& second : run.seconds) {
    const Micros gap = second.start - previousEnd;
    if (gap >= threshold) {
      const bool onePass = static_cast<Micros>(second.maxUs) >= gap;
      out.push_back(
          {IncidentKind::kStalled, run.start.workstation, previousEnd, previousEnd, seconds(gap),
           "stalled " + secondsWithTenths(gap) + " s (" +
               (onePass ? "one pass of " + durationWords(second.maxUs)
                        : "between passes: the next took " + durationWords(second.maxUs)) +
               ")"});
    }
    previousEnd = second.start + kMicrosPerSecond;
  }
  // A failed run says it on its own line, with the stall that led up to it.
  const Micros last = run.ended ? run.end.time - previousEnd : 0;
  if (run.failed()) {
    // A lost run has no end line: its last line is where it stopped.
    const Micros at = run.ended ? run.end.time : run.lastLineTime;
    out.push_back(
        {IncidentKind::kFailed, run.start.workstation, at, at, 0,
         "failed: " + endingText(run) +
             (last >= threshold ? " (after " + secondsWithTenths(last) + " s without a pass)"
                                : "")});
  } else if (last >= threshold) {
    out.push_back(
        {IncidentKind::kStalled, run.start.workstation, previousEnd, previousEnd, seconds(last),
         "stalled " + secondsWithTenths(last) + " s up to its end (" + endingText(run) + ")"});
  }
}

// A workstation slow beside the others: per second its p50 against the median p50 of the
// other workstations with passes in that second.
void findSlowSpells(const std::vector<RunSummary>& runs, const std::vector<Entry>& entries,
                    const std::vector<std::pair<std::size_t, std::size_t>>& groups,
                    std::vector<Incident>& out) {
  // The others' median per run and second; 0 where no other workstation had passes.
  std::vector<std::vector<double>> others(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) others[r].assign(runs[r].seconds.size(), 0);
  const auto p50Of = [&](const Entry& entry) -> double {
    return static_cast<double>(runs[entry.run].seconds[entry.index].p50Us);
  };
  // The others' median from the middle of the second's p50s: the j-th of the others (in
  // order) is the j-th of all when more than j of all lie below the workstation's own p50,
  // that is when the j-th of all does; else the (j + 1)-th.
  std::vector<double> p50s;
  for (const auto& [begin, end] : groups) {
    if (end - begin < 2) continue;
    p50s.clear();
    for (std::size_t k = begin; k < end; ++k) p50s.push_back(p50Of(entries[k]));
    const std::size_t n = p50s.size() - 1;  // the others
    const std::size_t m = n / 2;
    // The m-th of all in place, below it the (m - 1)-th at most, above it the (m + 1)-th at
    // least: those the others' median is made of.
    const auto middle = p50s.begin() + static_cast<std::ptrdiff_t>(m);
    std::nth_element(p50s.begin(), middle, p50s.end());
    const double ranked[3] = {m > 0 ? *std::max_element(p50s.begin(), middle) : 0, *middle,
                              *std::min_element(middle + 1, p50s.end())};
    for (std::size_t self = begin; self < end; ++self) {
      const double own = p50Of(entries[self]);
      // The j-th of the others, for j of m - 1 and m (ranked[0] is the (m - 1)-th of all).
      const auto other = [&](std::size_t j) {
        const double* const at = &ranked[j + 1 - m];
        return at[*at < own ? 0 : 1];
      };
      others[entries[self].run][entries[self].index] =
          n % 2 == 1 ? other(m) : (other(m - 1) + other(m)) / 2;
    }
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const RunSummary& run = runs[r];
    const auto& secs = run.seconds;
    const auto slow = [&](std::size_t i) {
      return others[r][i] > 0 && static_cast<double>(secs[i].p50Us) >= kSlowFactor * others[r][i];
    };
    struct Spell {
      std::size_t first, last;
    };
    std::vector<Spell> spells;
    for (std::size_t i = 0; i < secs.size();) {
      if (!slow(i)) {
        ++i;
        continue;
      }
      std::size_t last = i;
      while (last + 1 < secs.size() && slow(last + 1)) ++last;
      if (secs[last].start + kMicrosPerSecond - secs[i].start >= kMinSpell)
        spells.push_back({i, last});
      i = last + 1;
    }
    if (spells.empty()) continue;
    // The run's usual pace: the medians of its seconds outside the spells.
    std::vector<bool> inSpell(secs.size(), false);
    for (const Spell& spell : spells) {
      for (std::size_t i = spell.first; i <= spell.last; ++i) inSpell[i] = true;
    }
    std::vector<double> usualP50s;
    std::vector<double> usualPasses;
    for (std::size_t i = 0; i < secs.size(); ++i) {
      if (inSpell[i]) continue;
      usualP50s.push_back(static_cast<double>(secs[i].p50Us));
      usualPasses.push_back(static_cast<double>(secs[i].passes));
    }
    const double usualRate = medianOf(usualPasses);
    const double usualP50 = medianOf(usualP50s);
    for (const Spell& spell : spells) {
      std::vector<double> p50s;
      std::vector<double> ratios;
      std::uint64_t passes = 0;
      for (std::size_t i = spell.first; i <= spell.last; ++i) {
        p50s.push_back(static_cast<double>(secs[i].p50Us));
        ratios.push_back(static_cast<double>(secs[i].p50Us) / others[r][i]);
        passes += secs[i].passes;
      }
      const Micros from = secs[spell.first].start;
      const Micros to = secs[spell.last].start + kMicrosPerSecond;
      const double rate = static_cast<double>(passes) / seconds(to - from);
      std::string words = "slow: p50 ";
      if (!usualP50s.empty()) words += durationWords(static_cast<Micros>(usualP50)) + " -> ";
      words += durationWords(static_cast<Micros>(medianOf(p50s))) + " (" +
               factorWords(medianOf(ratios)) + " the fleet), " + rateWords(rate) + " passes/s";
      if (usualRate > 0) {
        words += rateWords(usualRate) == rateWords(rate) ? " as usual"
                                                         : " instead of " + rateWords(usualRate);
      }
      const double lost = usualRate > 0 ? std::max(0.0, 1 - rate / usualRate) : 1;
      out.push_back(
          {IncidentKind::kSlow, run.start.workstation, from, to, seconds(to - from) * lost, words});
    }
  }
}

// Most of the fleet slow in the same seconds, each beside its own usual p50.
void findSlowTogether(const std::vector<RunSummary>& runs, const std::vector<Entry>& entries,
                      const std::vector<std::pair<std::size_t, std::size_t>>& groups,
                      std::vector<Incident>& out) {
  std::vector<double> usual(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::vector<double> p50s;
    for (const RunSecond& second : runs[r].seconds)
      p50s.push_back(static_cast<double>(second.p50Us));
    usual[r] = medianOf(p50s);
  }
  const auto slowIn = [&](const Entry& entry) {
    return usual[entry.run] > 0 &&
           static_cast<double>(runs[entry.run].seconds[entry.index].p50Us) >=
               kSlowFactor * usual[entry.run];
  };
  const auto together = [&](std::size_t g) {
    const auto [begin, end] = groups[g];
    const auto slow = static_cast<std::size_t>(
        std::count_if(entries.begin() + begin, entries.begin() + end, slowIn));
    return slow >= 2 && 2 * slow > end - begin;
  };
  for (std::size_t g = 0; g < groups.size();) {
    if (!together(g)) {
      ++g;
      continue;
    }
    std::size_t last = g;
    while (last + 1 < groups.size() && together(last + 1)) ++last;
    const Micros from = entries[groups[g].first].second;
    const Micros to = entries[groups[last].first].second + kMicrosPerSecond;
    if (to - from >= kMinSpell) {
      std::vector<bool> present(runs.size(), false);
      std::vector<bool> slow(runs.size(), false);
      std::vector<double> secondMedians;
      for (std::size_t k = g; k <= last; ++k) {
        std::vector<double> p50s;
        for (std::size_t e = groups[k].first; e < groups[k].second; ++e) {
          present[entries[e].run] = true;
          if (slowIn(entries[e])) slow[entries[e].run] = true;
          p50s.push_back(static_cast<double>(runs[entries[e].run].seconds[entries[e].index].p50Us));
        }
        secondMedians.push_back(medianOf(p50s));
      }
      std::vector<double> usualOfSlow;
      for (std::size_t r = 0; r < runs.size(); ++r) {
        if (slow[r]) usualOfSlow.push_back(usual[r]);
      }
      const auto n = std::count(present.begin(), present.end(), true);
      const auto k = std::count(slow.begin(), slow.end(), true);
      const double before = medianOf(usualOfSlow);
      const double after = medianOf(secondMedians);
      const std::string who =
          k == n ? "all " + std::to_string(n) : std::to_string(k) + " of " + std::to_string(n);
      out.push_back({IncidentKind::kTogether, "", from, to,
                     seconds(to - from) * static_cast<double>(k) *
                         std::max(0.0, after > 0 ? 1 - before / after : 0),
                     who + " slow together " + timeWords(from, to) + ": the server (p50 " +
                         durationWords(static_cast<Micros>(before)) + " -> " +
                         durationWords(static_cast<Micros>(after)) + ")"});
    }
    g = last + 1;
  }
}

}  // namespace

std::string durationWords(Micros micros) {
  char text[48];
  const double ms = static_cast<double>(micros) / 1000;
  if (micros >= 10 * kMicrosPerSecond) {
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000);
  } else {
    std::snprintf(text, sizeof text, ms < 1 ? "%.2f ms" : ms < 10 ? "%.1f ms" : "%.0f ms", ms);
  }
  return text;
}

std::vector<Incident> findIncidents(const Fleet& fleet) {
  const std::vector<RunSummary>& runs = fleet.runs();
  std::vector<Incident> incidents;
  for (const RunSummary& run : runs) findStalls(run, incidents);
  std::vector<Entry> entries;
  const auto groups = bySecond(runs, entries);
  findSlowSpells(runs, entries, groups, incidents);
  findSlowTogether(runs, entries, groups, incidents);
  std::stable_sort(incidents.begin(), incidents.end(), [](const Incident& a, const Incident& b) {
    return std::make_tuple(a.kind != IncidentKind::kFailed, -a.cost, a.from) <
           std::make_tuple(b.kind != IncidentKind::kFailed, -b.cost, b.from);
  });
  return incidents;
}

std::string incidentList(const std::vector<Incident>& incidents) {
  if (incidents.empty()) return "No incidents: no run failed, stalled or was slow.\n";
  std::size_t width = 0;
  for (const Incident& incident : incidents) {
    width = std::max(width, displayWidth(printableText(incident.who)));
  }
  std::string out = "Incidents, worst first:\n";
  for (const Incident& incident : incidents) {
    if (incident.kind == IncidentKind::kTogether) {
      out += printableText(incident.words) + "\n";
      continue;
    }
    const std::string name = printableText(incident.who);
    out += name + std::string(width - displayWidth(name), ' ') + "  " +
           timeWords(incident.from, incident.to) + "  " + printableText(incident.words) + "\n";
  }
  return out;
}

}  // namespace tav49
