// The run record's schema, written once: the line types, each line's field names in the
// order the writer writes them, and the words of an ending. The writer (record_lines)
// writes these names, tav49-report's reader (record_line) reads them in this order, and
// the hosts' endings name their ending with them; nothing else spells them.
//
//   start:    type workstation host pid version directory time histogram
//   interval: type workstation start end passes pass_us{min p50 p90 p99 max}
//             phase_max_us{open write close} histogram_us[[lower bound, count]...]
//             [clock_step_us]
//   end:      type workstation time ending status passes_completed cause
#pragma once

#include <string_view>

namespace tav49::record_schema {

// The value of "type", the first field of every line.
namespace line {
inline constexpr std::string_view kStart = "start";
inline constexpr std::string_view kInterval = "interval";
inline constexpr std::string_view kEnd = "end";
}  // namespace line

namespace field {
// Every line: "type", then "workstation".
inline constexpr std::string_view kType = "type";
inline constexpr std::string_view kWorkstation = "workstation";
// The start line.
inline constexpr std::string_view kHost = "host";
inline constexpr std::string_view kPid = "pid";
inline constexpr std::string_view kVersion = "version";
inline constexpr std::string_view kDirectory = "directory";
inline constexpr std::string_view kTime = "time";  // also the end line's
inline constexpr std::string_view kHistogram = "histogram";
// The interval line.
inline constexpr std::string_view kStart = "start";
inline constexpr std::string_view kEnd = "end";
inline constexpr std::string_view kPasses = "passes";
inline constexpr std::string_view kPassUs = "pass_us";
inline constexpr std::string_view kMin = "min";
inline constexpr std::string_view kP50 = "p50";
inline constexpr std::string_view kP90 = "p90";
inline constexpr std::string_view kP99 = "p99";
inline constexpr std::string_view kMax = "max";
inline constexpr std::string_view kPhaseMaxUs = "phase_max_us";
inline constexpr std::string_view kOpen = "open";
inline constexpr std::string_view kWrite = "write";
inline constexpr std::string_view kClose = "close";
inline constexpr std::string_view kHistogramUs = "histogram_us";
inline constexpr std::string_view kClockStepUs = "clock_step_us";  // only after a step
// The end line.
inline constexpr std::string_view kEnding = "ending";
inline constexpr std::string_view kStatus = "status";
inline constexpr std::string_view kPassesCompleted = "passes_completed";
inline constexpr std::string_view kCause = "cause";  // null, or a text for the last three
}  // namespace field

// The value of an end line's "ending" (C strings: the pass observers hand them on so).
namespace ending {
inline constexpr char kQuit[] = "quit";          // Q
inline constexpr char kPasses[] = "passes";      // --passes reached
inline constexpr char kDuration[] = "duration";  // --duration reached
inline constexpr char kTrap[] = "trap";          // the error screen
inline constexpr char kSignal[] = "signal";
inline constexpr char kTerminal[] = "terminal";  // the terminal went away
// The endings whose "cause" is a text; the others have null.
constexpr bool hasCause(std::string_view word) {
  return word == kTrap || word == kSignal || word == kTerminal;
}
}  // namespace ending

}  // namespace tav49::record_schema
