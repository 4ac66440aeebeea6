#include "report/plot_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "report/display_text.h"

namespace tav49 {
namespace {

void appendNumber(std::string& out, double value, const char* format) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

// Pass times go on a log scale, where 0 has no place: a pass under the histogram's 1 us
// is shown as 1 us.
void appendMilliseconds(std::string& out, std::uint64_t micros) {
  appendNumber(out, static_cast<double>(std::max<std::uint64_t>(micros, 1)) / 1000.0, " %.3f");
}

// A name as a gnuplot title inside single quotes: nothing in it can end the string.
std::string titleText(std::string_view name) {
  std::string title = printableText(name);
  for (char& ch : title) {
    if (ch == '\'' || ch == '\\') ch = '?';
  }
  return title;
}

// Ten colours told apart on screen and on paper (the "category 10" palette).
constexpr const char* kLineColours[kMaxLines] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728",
                                                 "#9467bd", "#8c564b", "#e377c2", "#17becf",
                                                 "#bcbd22", "#7f7f7f"};

// Distinct colours for many lines: hues around the circle, alternately darker.
std::string hueOf(std::size_t index, std::size_t count) {
  const double hue =
      std::fmod(static_cast<double>(index) * 360.0 / std::max<std::size_t>(count, 1) +
                    (index % 2) * 180.0 / std::max<std::size_t>(count, 1),
                360.0);
  const double value = index % 2 == 0 ? 0.85 : 0.6;
  const double saturation = 0.9;
  const double chroma = value * saturation;
  const double x = chroma * (1 - std::fabs(std::fmod(hue / 60.0, 2) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue / 60.0) % 6) {
    case 0:
      r = chroma, g = x;
      break;
    case 1:
      r = x, g = chroma;
      break;
    case 2:
      g = chroma, b = x;
      break;
    case 3:
      g = x, b = chroma;
      break;
    case 4:
      r = x, b = chroma;
      break;
    default:
      r = chroma, b = x;
      break;
  }
  const double m = value - chroma;
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>((r + m) * 255),
                static_cast<int>((g + m) * 255), static_cast<int>((b + m) * 255));
  return text;
}

std::string colourOf(std::size_t index, std::size_t count) {
  return count <= kMaxLines ? kLineColours[index] : hueOf(index, count);
}

// Tics every so many seconds that at most ten labels show, each a different time.
struct Tics {
  Micros seconds;
  const char* format;
};
Tics ticsFor(Micros span) {
  constexpr Micros kSteps[] = {1,   2,    5,    10,   15,    30,    60,    120,   300,    600,
                               900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800};
  // Beyond the steps (a span of years, from a broken clock): whole days.
  Micros step = (span / kMicrosPerSecond / 10 / 86400 + 1) * 86400;
  for (const Micros candidate : kSteps) {
    if (span / kMicrosPerSecond / candidate < 10) {
      step = candidate;
      break;
    }
  }
  return {step, step < 60 ? "%H:%M:%S" : step < 10800 ? "%H:%M" : "%m-%d %H:%M"};
}

}  // namespace

PlotData::PlotData(Micros first, Micros last) {
  origin_ = first / kMicrosPerSecond * kMicrosPerSecond;
  last_ = std::max(last, origin_);
  // Every second that [first, last] touches, the one `last` falls in too: a run's last
  // interval is the second its end line falls in.
  const Micros seconds = (last_ - origin_) / kMicrosPerSecond + 1;
  const Micros widthSeconds =
      std::max<Micros>(1, (seconds + static_cast<Micros>(kMaxBins) - 1) / kMaxBins);
  width_ = widthSeconds * kMicrosPerSecond;
  count_ = static_cast<std::size_t>((last_ - origin_) / width_ + 1);
  fleetBins_.resize(count_);
}

std::size_t PlotData::startRun(const StartLine& start, const std::string&) {
  finishRun();
  series_.push_back({start.workstation, 0, {}, {}, {}});
  runBins_.assign(count_, Bin{});
  runPassTimes_ = {};
  inRun_ = true;
  runStart_ = start.time;
  runEnd_ = 0;
  runFailed_ = false;
  return series_.size() - 1;
}

void PlotData::end(std::size_t, const EndLine& end) {
  runEnd_ = end.time;
  runFailed_ = end.ending == Ending::kTrap || end.ending == Ending::kSignal ||
               end.ending == Ending::kTerminal;
}

Micros PlotData::covered(std::size_t bin) const {
  const Micros begin = origin_ + static_cast<Micros>(bin) * width_;
  Micros end = begin + width_;
  if (runEnd_ != 0) end = std::min(end, runEnd_);
  const Micros length = end - std::max(begin, runStart_);
  return length > 0 ? length : width_;
}

void PlotData::interval(std::size_t, const IntervalLine& interval) {
  if (interval.start < origin_) return;
  const auto bin = static_cast<std::size_t>((interval.start - origin_) / width_);
  if (bin >= count_) return;  // the record grew after the fleet's span was taken
  runBins_[bin].passTimes.addBuckets(interval.buckets);
  fleetBins_[bin].passTimes.addBuckets(interval.buckets);
  runPassTimes_.addBuckets(interval.buckets);
  runBins_[bin].passes += interval.passes;
}

void PlotData::appendRows(std::string& rows, std::size_t bin, const Bin& values,
                          bool withPasses) const {
  const Micros at = origin_ + static_cast<Micros>(bin) * width_;
  appendNumber(rows, static_cast<double>(at / kMicrosPerSecond), "%.0f");
  if (withPasses) {
    if (values.passTimes.empty()) {
      rows += " NaN NaN";
    } else {
      appendMilliseconds(rows, values.passTimes.percentile(50));
      appendMilliseconds(rows, values.passTimes.percentile(99));
    }
    appendNumber(
        rows,
        static_cast<double>(values.passes) * kMicrosPerSecond / static_cast<double>(covered(bin)),
        " %.2f");
  } else if (values.passTimes.empty()) {
    rows += " NaN";
  } else {
    appendMilliseconds(rows, values.passTimes.percentile(99));
  }
  rows += '\n';
}

void PlotData::finishRun() {
  if (!inRun_) return;
  inRun_ = false;
  Series& series = series_.back();
  series.p99 = runPassTimes_.percentile(99);
  // From the run's first bin with passes to its last: stalls show as 0 passes per second.
  std::size_t first = count_;
  std::size_t last = 0;
  for (std::size_t bin = 0; bin < count_; ++bin) {
    if (runBins_[bin].passes == 0) continue;
    first = std::min(first, bin);
    last = bin;
  }
  for (std::size_t bin = first; bin < count_ && bin <= last; ++bin) {
    appendRows(series.rows, bin, runBins_[bin], true);
  }
  series.p99ByBin.assign(count_, std::nanf(""));
  float lastP99 = std::nanf("");
  for (std::size_t bin = 0; bin < count_; ++bin) {
    if (runBins_[bin].passTimes.empty()) continue;
    lastP99 = static_cast<float>(runBins_[bin].passTimes.percentile(99)) / 1000.0f;
    series.p99ByBin[bin] = lastP99;
  }
  if (runFailed_ && !std::isnan(lastP99)) {
    appendNumber(series.failedEnd, static_cast<double>(runEnd_) / kMicrosPerSecond, "%.3f");
    appendNumber(series.failedEnd, lastP99, " %.3f\n");
  }
  runBins_.clear();
  runBins_.shrink_to_fit();
}

void PlotData::finish() {
  finishRun();
  fleetRows_.clear();
  for (std::size_t bin = 0; bin < count_; ++bin)
    appendRows(fleetRows_, bin, fleetBins_[bin], false);
  fleetBins_.clear();
  fleetBins_.shrink_to_fit();
}

std::string gnuplotScript(const PlotData& data, PlotFormat format,
                          const std::vector<std::string>& missing) {
  const auto& series = data.series();
  std::vector<std::size_t> order(series.size());
  std::iota(order.begin(), order.end(), 0);
  // A run without intervals in the plot's span has nothing to draw.
  order.erase(std::remove_if(order.begin(), order.end(),
                             [&](std::size_t i) { return series[i].rows.empty(); }),
              order.end());
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return series[a].p99 > series[b].p99; });
  const bool many = order.size() > kMaxLines;
  const std::size_t bins = series.empty() ? 0 : series.front().p99ByBin.size();
  // An image needs two columns and two rows.
  const bool heatMap = many && bins >= 2;

  std::string script;
  script += format == PlotFormat::kPng ? "set terminal pngcairo" : "set terminal svg";
  script += " size " + std::to_string(kPlotWidth) + "," + std::to_string(kPlotHeight);
  script += many ? " font 'sans,9'\n" : " font 'sans,11'\n";
  // Datablocks: every number the plot shows, inside the program, so no file is named.
  std::string failed;
  for (const std::size_t i : order) {
    script += "$run" + std::to_string(i) + " << EOD\n" + series[i].rows + "EOD\n";
    failed += series[i].failedEnd;
  }
  script += "$fleet << EOD\n" + data.fleetRows() + "EOD\n";
  if (!failed.empty()) script += "$failed << EOD\n" + failed + "EOD\n";
  if (heatMap) {
    // x: the bin, y: the workstation's place (worst first), z: its p99 in ms.
    script += "$heat << EOD\n";
    for (std::size_t bin = 0; bin < bins; ++bin) {
      const double at = static_cast<double>(
          (data.first() + static_cast<Micros>(bin) * data.binWidth()) / kMicrosPerSecond);
      for (std::size_t k = 0; k < order.size(); ++k) {
        const float p99 = series[order[k]].p99ByBin[bin];
        appendNumber(script, at, "%.0f");
        script += ' ';
        script += std::to_string(k);
        if (std::isnan(p99)) {
          script += " NaN\n";
        } else {
          appendNumber(script, p99, " %.3f\n");
        }
      }
    }
    script += "EOD\n";
  }

  const std::string width = std::to_string(data.binWidth() / kMicrosPerSecond);
  const Tics tics = ticsFor(data.last() - data.first());
  const std::string count =
      std::to_string(order.size()) + (order.size() == 1 ? " workstation, " : " workstations, ");
  script +=
      "set encoding utf8\n"
      "set xdata time\nset timefmt '%s'\nset autoscale xfix\n"
      "set xtics " +
      std::to_string(tics.seconds) + "\nset format x '" + tics.format +
      "'\n"
      "set grid\nset key outside right top vertical noenhanced\n"
      "set lmargin at screen 0.07\nset rmargin at screen 0.84\n"
      "set style data lines\n"
      "set multiplot layout " +
      std::string(heatMap ? "4" : "3") + ",1 title 'Tav49 fleet: " + count +
      secondsText(data.first()) + " to " + secondsText(data.last()) + " UTC, bins of " + width +
      " s' noenhanced\n";

  if (heatMap) {
    script += "set title 'pass time p99 per ";
    script += width;
    script += " s (ms, log colour scale), a row per workstation, worst at the top' noenhanced\n";
    script += "set yrange [";
    script += std::to_string(order.size());
    script += "-0.5:-0.5]\nset ytics (";
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (k > 0) script += ", ";
      script += '\'';
      script += titleText(series[order[k]].workstation);
      script += "' ";
      script += std::to_string(k);
    }
    script +=
        ") noenhanced\nset logscale cb\nset palette defined (0 '#ffffcc', 1 '#fd8d3c', 2 "
        "'#bd0026', 3 '#400010')\n"
        "plot $heat using 1:2:3 with image notitle\n"
        "unset logscale cb\nunset colorbox\nset yrange [*:*]\nset ytics autofreq\n";
  }

  const auto panel = [&](const std::string& title, const std::string& column, bool fleet,
                         bool log) {
    script += "set title '" + title + "' noenhanced\n";
    script += log ? "set logscale y\nset format y '%g'\n" : "unset logscale y\nset yrange [0:*]\n";
    std::vector<std::string> items;
    // The workstations missing first, in the key alone (a line of no points).
    for (const std::string& entry : fleet ? missing : std::vector<std::string>{}) {
      items.push_back("NaN lw 2 dt 2 lc rgb '#cc0000' title '" + titleText(entry) + "'");
    }
    // The fleet before the workstations, so that it lies beneath them, and dashed.
    if (fleet) items.push_back("$fleet using 1:2 lw 2 dt 2 lc rgb '#000000' title 'fleet p99'");
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t i = order[k];
      items.push_back("$run" + std::to_string(i) + " using 1:" + column + " lw " +
                      (many ? "1" : "2") + " lc rgb '" + colourOf(k, order.size()) + "' title '" +
                      titleText(series[i].workstation) + "'");
    }
    // A run that failed ends in a red cross on top.
    if (fleet && !failed.empty()) {
      items.push_back(
          "$failed using 1:2 with points pt 2 ps 3 lw 3 lc rgb '#e00000' title 'failed'");
    }
    if (items.empty()) items.push_back("NaN notitle");
    script += "plot ";
    for (std::size_t k = 0; k < items.size(); ++k) script += (k > 0 ? ", \\\n  " : "") + items[k];
    script += "\n";
  };
  panel("pass time p99 per " + width + " s (ms, log scale), worst first", "3", true, true);
  script += "set key off\n";
  panel("pass time p50 per " + width + " s (ms, log scale)", "2", false, true);
  script += "set xlabel 'UTC'\n";
  panel("passes per second", "4", false, false);
  script += "unset multiplot\n";
  return script;
}

}  // namespace tav49
