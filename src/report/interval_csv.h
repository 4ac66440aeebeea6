// CSV of the intervals, for spreadsheets: a heading, then one row per run and second, in
// the order the records give them: the seconds in which no pass ended are rows of 0
// passes with the time fields empty, so that a stall shows in a line chart. The first and
// last of those rows are cut to the start and the end line. Written as the lines are
// read, so nothing of the intervals is kept. Workstations expected and without a run come
// first, a row each.
#pragma once

#include <string>

#include "report/display_text.h"
#include "report/record_stream.h"
#include "report/record_time.h"

namespace tav49 {

class IntervalCsv : public RecordSink {
 public:
  static const char* const kHeading;
  static constexpr Micros kMaxEmptyRows = 24 * 3600;

  std::size_t startRun(const StartLine& start, const std::string& source) override;
  void interval(std::size_t run, const IntervalLine& interval) override;
  void end(std::size_t run, const EndLine& end) override;

  // The row of a workstation expected and without a run: its name, no host, pid or times,
  // 0 passes.
  static std::string missingRow(const std::string& workstation);

  bool empty() const { return runs_.empty(); }
  // The rows written since the last take or clear; the caller writes them out.
  const std::string& rows() const { return out_; }
  void clear() { out_.clear(); }
  // A copy of them, and clear.
  std::string take();

 private:
  struct Run {
    std::string fields;  // workstation, host and pid as CSV fields, each with its comma
    Micros start = 0;
    Micros next = 0;  // the first second not yet written
  };
  // A row's longest fields after the run's: two times, two counts and eight times in ms.
  static constexpr std::size_t kRowBytes =
      2 * (RecordTimeWriter::kMaxBytes + 1) + 2 * 24 + 8 * (kMillisecondsTextBytes + 1) + 1;
  // Rows of 0 passes for the seconds from the run's next one up to `until`.
  void emptySeconds(Run& run, Micros until);
  // The row's start and end, written at `at`; returns the end of them.
  char* times(char* at, Micros start, Micros end);
  std::vector<Run> runs_;
  RecordTimeWriter times_;
  std::string out_;
};

// One CSV field: cleaned as the table cleans a name (no control character reaches the
// file, invisible ones are shown), quoted when it holds a comma or quote (quotes doubled),
// and prefixed with "'" when a spreadsheet would take it as a formula (= + - @ or their
// fullwidth forms, after any blanks), so that a name from another machine is never run.
std::string csvField(std::string_view text);

}  // namespace tav49
