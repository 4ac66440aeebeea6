#include "app/timed_run.h"

#include "app/version.h"
#include "host/file_names.h"
#include "record/record_lines.h"

namespace tav49 {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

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

void TimedRun::waitForStart() {
  if (options_.startAt) host_.waitUntil(*options_.startAt);
}

void TimedRun::begin(const std::string& workstationName) {
  const std::string workstation = fileSystemName(workstationName);
  workstationJson_ = jsonString(workstation);
  begun_ = true;
  if (options_.logPath) {
    tally_.emplace();
    const std::string node = host_.nodeName();
    const std::string directory = host_.currentDirectory();
    append(startLine({.workstation = workstation,
                      .host = node,
                      .pid = host_.processId(),
                      .version = kVersionNumber,
                      .directory = directory,
                      .time = host_.utcNow()}));
    host_.armEmergencyEnd(workstationJson_);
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
    limitReached_ = "passes";
  } else if (options_.durationSeconds &&
             stepNs_[index] - runStartNs_ >= *options_.durationSeconds * kNanosecondsPerSecond) {
    limitReached_ = "duration";
  }
  if (!recording()) return;
  const PassSample pass{.passUs = microseconds(stepNs_[0], stepNs_[3]),
                        .opensUs = microseconds(stepNs_[0], stepNs_[1]),
                        .writesUs = microseconds(stepNs_[1], stepNs_[2]),
                        .closesUs = microseconds(stepNs_[2], stepNs_[3]),
                        .endSecond = host_.utcNow().seconds};
  host_.notePassesCompleted(passesCompleted_);
  if (tally_->add(pass)) {
    intervalLine(line_, workstationJson_, tally_->closed());
    append(line_);
  }
}

bool TimedRun::passEnds() {
  endedByLimit_ = limitReached_ != nullptr;
  return endedByLimit_;
}

void TimedRun::ended(int status) {
  if (!recording()) return;
  appendLastInterval();
  endLine(endedByLimit_ ? limitReached_ : "quit", status, "null");
}

void TimedRun::trapped(const Failure& failure, int status) {
  if (!recording()) return;
  appendLastInterval();
  endLine("trap", status, jsonString(causeOf(failure)));
}

// The second that was still open when the run ended, if a pass ended in it.
void TimedRun::appendLastInterval() {
  if (tally_ && tally_->closeOpen()) {
    intervalLine(line_, workstationJson_, tally_->closed());
    append(line_);
  }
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
