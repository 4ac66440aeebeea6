#include "report/interval_csv.h"

#include <algorithm>
#include <charconv>

#include "report/display_text.h"
#include "report/fleet.h"

namespace tav49 {

const char* const IntervalCsv::kHeading =
    "workstation,host,pid,start,end,passes,file_ops,min_ms,p50_ms,p90_ms,p99_ms,max_ms,"
    "open_max_ms,write_max_ms,close_max_ms\n";

namespace {

// What a spreadsheet takes as the start of a formula, after any blanks: = + - @ and their
// fullwidth forms.
bool formulaLike(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text.remove_prefix(first);
  if (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@') return true;
  for (const std::string_view wide :
       {"\xEF\xBC\x9D", "\xEF\xBC\x8B", "\xEF\xBC\x8D", "\xEF\xBC\xA0"}) {
    if (text.starts_with(wide)) return true;
  }
  return false;
}

// A comma and a whole number.
char* putCount(char* at, std::uint64_t count) {
  *at++ = ',';
  return std::to_chars(at, at + 20, count).ptr;
}

}  // namespace

std::string csvField(std::string_view text) {
  std::string field = printableText(text);
  if (formulaLike(field)) field.insert(field.begin(), '\'');
  if (field.find_first_of(",\"") == std::string::npos) return field;
  std::string quoted = "\"";
  for (const char ch : field) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + "\"";
}

std::string IntervalCsv::missingRow(const std::string& workstation) {
  return csvField(workstation) + ",,,,,0,0,,,,,,,,\n";
}

std::size_t IntervalCsv::startRun(const StartLine& start, const std::string&) {
  runs_.push_back({csvField(start.workstation) + ',' + csvField(start.host) + ',' +
                       std::to_string(start.pid) + ',',
                   start.time, start.time / kMicrosPerSecond * kMicrosPerSecond});
  return runs_.size() - 1;
}

char* IntervalCsv::times(char* at, Micros start, Micros end) {
  at = times_.put(at, start);
  *at++ = ',';
  return times_.put(at, end);
}

void IntervalCsv::emptySeconds(Run& run, Micros until) {
  // A gap of more than a day (times from a broken clock) is one row, not millions.
  const Micros step =
      until - run.next > kMaxEmptyRows * kMicrosPerSecond ? until - run.next : kMicrosPerSecond;
  static constexpr std::string_view kNoPasses = ",0,0,,,,,,,,\n";
  for (; run.next < until; run.next += step) {
    char text[kRowBytes];
    char* at = times(text, std::max(run.next, run.start), std::min(run.next + step, until));
    at = std::copy(kNoPasses.begin(), kNoPasses.end(), at);
    out_ += run.fields;
    out_.append(text, at);
  }
}

void IntervalCsv::end(std::size_t index, const EndLine& end) {
  emptySeconds(runs_[index], end.time);
}

void IntervalCsv::interval(std::size_t index, const IntervalLine& interval) {
  Run& run = runs_[index];
  emptySeconds(run, interval.start);
  run.next = std::max(run.next, interval.end);
  char text[kRowBytes];
  char* at = times(text, interval.start, interval.end);
  at = putCount(at, interval.passes);
  at = putCount(at, interval.passes * kFileOperationsPerPass);
  for (const std::uint64_t micros :
       {interval.pass.min, interval.pass.p50, interval.pass.p90, interval.pass.p99,
        interval.pass.max, interval.openMax, interval.writeMax, interval.closeMax}) {
    *at++ = ',';
    at = putMillisecondsText(at, micros);
  }
  *at++ = '\n';
  out_ += run.fields;
  out_.append(text, at);
}

// A copy of the rows, of their size, while the buffer keeps its room for the next: a
// reading taken piece by piece allocates no more than it holds.
std::string IntervalCsv::take() {
  std::string rows(out_);
  out_.clear();
  return rows;
}

}  // namespace tav49
