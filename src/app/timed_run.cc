#include "app/timed_run.h"

#include "base/version.h"
#include "names/file_names.h"
#include "record/record_lines.h"

namespace tav49 {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
// A change of the wall clock against the monotonic one from one pass's end to the next
// beyond this is a step of the clock (set by hand, or by NTP at start-up); slewing changes
// it far less.
constexpr std::int64_t kClockStepUs = 10'000;

std::uint64_t microseconds(std::int64_t fromNs, std::int64_t toNs) {
  return toNs > fromNs ? static_cast<std::uint64_t>(toNs - fromNs) / 1000 : 0;
}

// The failure line without its "Tav49: " and its newline.
std::string causeOf(const Failure& failure) {
  std::string line = failure.line();
  const std::string_view prefix = "Tav49: ";
  if (line.starts_with(prefix)) line.erase(0, prefix.size());
  if (line.ends_with('\n')) line.pop_back();
  return line;
}

}  // namespace

void TimedRun::open(const std::string& workstationName) {
  workstation_ = fileSystemName(workstationName);
  workstationJson_ = jsonString(workstation_);
  if (!options_.logPath) return;
  host_.openRecord(*options_.logPath);
  opened_ = true;
  // Until the run is in it, its test directory is the one it is about to make here.
  const std::string here = host_.currentDirectory();
  directory_ = here + (here.starts_with('/') ? "/" : "\\") + workstation_;
  host_.armEmergencyEnd(workstationJson_, startLineAt(host_.utcNow()));
}

void TimedRun::waitForStart() {
  if (options_.startAt) host_.waitUntil(*options_.startAt);
}

void TimedRun::begin() {
  if (recording()) {
    tally_.emplace();
    directory_ = host_.currentDirectory();
    appendStart(host_.utcNow());
  }
  if (options_.durationSeconds) runStartNs_ = host_.monotonicNanoseconds();
}

void TimedRun::fileWork(FileWorkStep step) {
  const auto index = static_cast<int>(step);
  // The steps are timed for the record; the end of the file work for the duration too.
  if (step != FileWorkStep::kClosesDone) {
    if (options_.logPath) stepNs_[index] = host_.monotonicNanoseconds();
    return;
  }
  if (options_.logPath || options_.durationSeconds) stepNs_[index] = host_.monotonicNanoseconds();

  ++passesCompleted_;
  if (options_.passes && passesCompleted_ >= *options_.passes) {
    limitReached_ = record_schema::ending::kPasses;
  } else if (options_.durationSeconds &&
             stepNs_[index] - runStartNs_ >= *options_.durationSeconds * kNanosecondsPerSecond) {
    limitReached_ = record_schema::ending::kDuration;
  }
  if (!recording()) return;
  const UtcTime now = host_.utcNow();
  const PassSample pass{.passUs = microseconds(stepNs_[0], stepNs_[3]),
                        .opensUs = microseconds(stepNs_[0], stepNs_[1]),
                        .writesUs = microseconds(stepNs_[1], stepNs_[2]),
                        .closesUs = microseconds(stepNs_[2], stepNs_[3]),
                        .endSecond = now.seconds};
  host_.notePassesCompleted(passesCompleted_);
  const std::int64_t stepUs = clockStepUs(now, stepNs_[3]);
  if (tally_->add(pass)) appendClosedInterval();
  openIntervalStepUs_ += stepUs;  // this pass is in the open interval
}

std::int64_t TimedRun::clockStepUs(UtcTime now, std::int64_t monotonicNs) {
  const std::int64_t offsetUs = now.seconds * 1'000'000 + now.microseconds - monotonicNs / 1000;
  const std::int64_t change = offsetUs - clockOffsetUs_;
  const bool known = clockOffsetKnown_;
  clockOffsetKnown_ = true;
  clockOffsetUs_ = offsetUs;
  return known && (change >= kClockStepUs || change <= -kClockStepUs) ? change : 0;
}

void TimedRun::appendClosedInterval() {
  intervalLine(line_, workstationJson_, tally_->closed(), openIntervalStepUs_);
  openIntervalStepUs_ = 0;
  append(line_);
}

bool TimedRun::passEnds() {
  endedByLimit_ = !limitReached_.empty();
  return endedByLimit_;
}

void TimedRun::ended(int status) {
  if (!recording()) return;
  appendLastInterval();
  endLine(endedByLimit_ ? limitReached_ : record_schema::ending::kQuit, status, "null");
}

void TimedRun::trapped(const Failure& failure, int status) {
  if (!recording()) return;
  if (!started_) appendStart(host_.utcNow());  // the run ends before its first pass
  appendLastInterval();
  endLine(record_schema::ending::kTrap, status, jsonString(causeOf(failure)));
}

// The second that was still open when the run ended, if a pass ended in it.
void TimedRun::appendLastInterval() {
  if (tally_ && tally_->closeOpen()) appendClosedInterval();
}

std::string TimedRun::startLineAt(UtcTime time) {
  return startLine({.workstation = workstation_,
                    .host = host_.nodeName(),
                    .pid = host_.processId(),
                    .version = kVersionNumber,
                    .directory = directory_,
                    .time = time});
}

void TimedRun::appendStart(UtcTime time) {
  const std::string line = startLineAt(time);
  recordFailed_ = true;  // stays set when the write throws
  host_.appendStartLine(line);
  recordFailed_ = false;
  started_ = true;
}

void TimedRun::append(std::string_view line) {
  recordFailed_ = true;  // stays set when the write throws
  host_.appendLine(line);
  recordFailed_ = false;
}

void TimedRun::endLine(std::string_view ending, int status, std::string_view causeJson) {
  std::string line;
  appendEndLine(line, workstationJson_, host_.utcNow(), ending, status, passesCompleted_,
                causeJson);
  recordFailed_ = true;
  host_.appendEndLine(line);
  recordFailed_ = false;
}

}  // namespace tav49
