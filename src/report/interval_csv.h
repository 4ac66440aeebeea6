// CSV of the intervals, for spreadsheets: a heading, then one row per run and interval,
// in the order the records give them. Written as the lines are read, so nothing of the
// intervals is kept.
#pragma once

#include <string>

#include "report/record_stream.h"

namespace tav49 {

class IntervalCsv : public RecordSink {
 public:
  static const char* const kHeading;

  std::size_t startRun(const StartLine& start, const std::string& source) override;
  void interval(std::size_t run, const IntervalLine& interval) override;
  void end(std::size_t, const EndLine&) override {}

  bool empty() const { return runs_.empty(); }
  // The rows written since the last take; the caller writes them out.
  std::string take();

 private:
  struct Run {
    std::string workstation;  // as CSV fields, quoted where needed
    std::string host;
    std::string pid;
  };
  std::vector<Run> runs_;
  std::string out_;
};

// One CSV field: cleaned as the table cleans a name (no control character reaches the
// file, invisible ones are shown), quoted when it holds a comma or quote (quotes doubled),
// and prefixed with "'" when a spreadsheet would take it as a formula (= + - @ or their
// fullwidth forms, after any blanks), so that a name from another machine is never run.
std::string csvField(std::string_view text);

}  // namespace tav49
