// The options before the workstation name: how long the run lasts, when it starts, and
// where its record goes; or a request for the usage or the version. Only words that begin
// with "--", and -h and -V, are options; "--" ends them, and the first other word begins
// the name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/start_at.h"

namespace tav49 {

// -h or --help, -V or --version: print and exit instead of running.
enum class Answer { help, version };

struct RunOptions {
  std::optional<std::string> logPath;           // --log FILE
  std::optional<std::uint64_t> passes;          // --passes N, N >= 1
  std::optional<std::int64_t> durationSeconds;  // --duration D, D >= 1 s
  std::optional<StartAt> startAt;               // --start-at TIME
  std::optional<Answer> answer;                 // the first -h, --help, -V or --version
  int nameStart = 1;  // the argv index of the name's first word (argc when there is none)

  // Whether a pass has anything to do for the options.
  bool watchesPasses() const { return logPath || passes || durationSeconds; }
};

// Reads the options from argv[1] on; at the first request for the usage or the version it
// stops there. A word that is no option, an option given twice, or a
// bad or missing value throws Failure(EINVAL) whose reason names the word.
RunOptions parseRunOptions(int argc, const char* const* argv);

// A start at a moment gone by more than this is refused; one within it starts at once, as
// a fleet's clocks and ssh connections may make a workstation a little late.
inline constexpr std::int64_t kStartGraceSeconds = 2;

// --start-at @SECONDS more than the grace before nowSeconds throws Failure(EINVAL) whose
// reason says how late it is. (HH:MM:SS is the next such time, never past.)
void refusePastStart(const RunOptions& options, std::int64_t nowSeconds);

}  // namespace tav49
