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

// Seconds between labels of the time axis: whole seconds, at most about a dozen labels, so
// that no two labels read the same.
Micros ticSeconds(Micros spanSeconds) {
  for (const Micros tic : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800,
                           21600, 43200, 86400}) {
    if (spanSeconds / tic <= 12) return tic;
  }
  return (spanSeconds / 12 / 86400 + 1) * 86400;
}

// A name as a gnuplot title inside single quotes: nothing in it can end the string.
std::string titleText(std::string_view name) {
  std::string title = printableText(name);
  for (char& ch : title) {
    if (ch == '\'' || ch == '\\') ch = '?';
  }
  return title;
}

// Distinct colours for many lines: hues around the circle, alternately darker.
std::string colourOf(std::size_t index, std::size_t count) {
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
  series_.push_back({start.workstation, 0, {}});
  runBins_.assign(count_, Bin{});
  runPassTimes_ = {};
  inRun_ = true;
  return series_.size() - 1;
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
    appendNumber(rows, static_cast<double>(values.passes) * kMicrosPerSecond / width_, " %.2f");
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
  runBins_.clear();
  runBins_.shrink_to_fit();
}

void PlotData::finish() {
  finishRun();
  fleetRows_.clear();
  for (std::size_t bin = 0; bin < count_; ++bin) {
    if (!fleetBins_[bin].passTimes.empty()) appendRows(fleetRows_, bin, fleetBins_[bin], false);
  }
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
  const bool many = order.size() > 10;

  std::string script;
  script += format == PlotFormat::kPng ? "set terminal pngcairo" : "set terminal svg";
  script += " size " + std::to_string(kPlotWidth) + "," + std::to_string(kPlotHeight);
  script += many ? " font 'sans,9'\n" : " font 'sans,11'\n";
  // Datablocks: every number the plot shows, inside the program, so no file is named.
  for (const std::size_t i : order) {
    script += "$run" + std::to_string(i) + " << EOD\n" + series[i].rows + "EOD\n";
  }
  script += "$fleet << EOD\n" + data.fleetRows() + "EOD\n";

  const std::string width = std::to_string(data.binWidth() / kMicrosPerSecond);
  script +=
      "set encoding utf8\n"
      "set xdata time\nset timefmt '%s'\nset autoscale xfix\n"
      "set format x '%H:%M:%S'\nset xtics " +
      std::to_string(ticSeconds((data.last() - data.first()) / kMicrosPerSecond)) +
      "\n"
      "set grid\nset key outside right top vertical noenhanced\n"
      "set lmargin at screen 0.07\nset rmargin at screen 0.84\n"
      "set style data lines\n"
      "set multiplot layout 3,1 title 'Tav49 fleet: " +
      std::to_string(order.size()) + " workstations, " + secondsText(data.first()) + " to " +
      secondsText(data.last()) + " UTC, bins of " + width + " s' noenhanced\n";

  const auto panel = [&](const std::string& title, const std::string& column, bool fleet,
                         bool log) {
    script += "set title '" + title + "' noenhanced\n";
    script += log ? "set logscale y\nset format y '%g'\n" : "unset logscale y\nset yrange [0:*]\n";
    script += "plot ";
    bool first = true;
    // In the key alone (a line of no points), worst first.
    for (const std::string& entry : fleet ? missing : std::vector<std::string>{}) {
      if (!first) script += ", \\\n  ";
      first = false;
      script += "NaN lw 2 dt 2 lc rgb '#cc0000' title '" + titleText(entry) + "'";
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t i = order[k];
      if (!first) script += ", \\\n  ";
      first = false;
      script += "$run" + std::to_string(i) + " using 1:" + column + " lw " + (many ? "1" : "2") +
                " lc rgb '" + colourOf(k, order.size()) + "' title '" +
                titleText(series[i].workstation) + "'";
    }
    // The fleet last, drawn over the workstations.
    if (fleet) script += ", \\\n  $fleet using 1:2 lw 3 lc rgb '#000000' title 'fleet p99'";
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
