// What the plot shows, binned in time: per run and bin the p50 and p99 of the pass times
// and the passes per second, and the fleet's p99 per bin from the merged histograms. Bins
// are one second wide until a plot would have more than kMaxBins of them; then as wide
// as it takes. A run's bins are finished into text when its record moves on to the next
// run, so only one run's bins and the fleet's are held at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/record_stream.h"
#include "report/sparse_histogram.h"

namespace tav49 {

class PlotData : public RecordSink {
 public:
  static constexpr std::size_t kMaxBins = 1500;

  // Bins cover [first, last] of the fleet, both ends included.
  PlotData(Micros first, Micros last);

  std::size_t startRun(const StartLine& start, const std::string& source) override;
  void interval(std::size_t run, const IntervalLine& interval) override;
  void end(std::size_t, const EndLine&) override {}
  // Finishes the last run and the fleet's bins.
  void finish();

  struct Series {
    std::string workstation;
    std::uint64_t p99 = 0;  // of the whole run, for ordering
    // gnuplot data rows: epoch seconds, p50 ms, p99 ms, passes per second; "NaN" for a bin
    // without passes.
    std::string rows;
  };
  const std::vector<Series>& series() const { return series_; }
  // Rows of epoch seconds, fleet p99 ms.
  const std::string& fleetRows() const { return fleetRows_; }
  Micros binWidth() const { return width_; }
  Micros first() const { return origin_; }
  Micros last() const { return last_; }

 private:
  struct Bin {
    SparseHistogram passTimes;
    std::uint64_t passes = 0;
  };
  void finishRun();
  void appendRows(std::string& rows, std::size_t bin, const Bin& values, bool withPasses) const;

  Micros origin_;
  Micros last_;
  Micros width_;
  std::size_t count_;
  std::vector<Bin> runBins_;
  std::vector<Bin> fleetBins_;
  SparseHistogram runPassTimes_;
  bool inRun_ = false;
  std::vector<Series> series_;
  std::string fleetRows_;
};

enum class PlotFormat { kPng, kSvg };

inline constexpr int kPlotWidth = 1600;
inline constexpr int kPlotHeight = 1200;

// The whole gnuplot program, data included (datablocks): it writes the image to gnuplot's
// standard output. Workstation names appear only as titles, stripped of quotes,
// backslashes and control characters and shown without enhanced-text markup. Runs with
// nothing in the plot's span are left out; the time axis is labelled in whole seconds.
// `missing`: key entries without a line, first ("ws9: no record"), for workstations
// expected and absent.
std::string gnuplotScript(const PlotData& data, PlotFormat format,
                          const std::vector<std::string>& missing = {});

}  // namespace tav49
