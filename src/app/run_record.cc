#include "app/run_record.h"

#include "base/version.h"
#include "names/file_names.h"
#include "record/record_lines.h"

namespace tav49 {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
// A change of the wall clock against the monotonic one from one reading to the next
// beyond this is a step of the clock (set by hand, or by NTP at start-up); slewing changes
// it far less.
constexpr std::int64_t kClockStepUs = 10'000;
// Between two readings of the wall clock, at most about a second apart, it is taken to run
// with the monotonic clock; slewing (at most 500 ppm) moves it less than this from that.
// A pass that ends this close before the predicted next second reads the wall clock.
constexpr std::int64_t kWallMarginUs = 1'000;

std::uint64_t microseconds(std::int64_t fromNs, std::int64_t toNs) {
  return toNs > fromNs ? static_cast<std::uint64_t>(toNs - fromNs) / 1000 : 0;
}

}  // namespace

void RunRecord::open(const std::string& workstationName) {
  workstation_ = fileSystemName(workstationName);
  workstationJson_ = jsonString(workstation_);
  host_.openRecord(path_);
  opened_ = true;
  passesNoted_ = &host_.passesCompletedCounter();
  // Until the run is in it, its test directory is the one it is about to make here.
  const std::string here = host_.currentDirectory();
  directory_ = here + (here.starts_with('/') ? "/" : "\\") + workstation_;
  host_.armEmergencyEnd(workstationJson_, startLineAt(host_.utcNow()));
}

void RunRecord::begin() {
  if (!recording()) return;
  tally_.emplace();
  directory_ = host_.currentDirectory();
  appendStart(host_.utcNow());
}

// Every pass: the wall clock is not read (see enterWallSecond), the phases stay in the
// clock's nanoseconds, and nothing is written unless a second ended.
void RunRecord::fileWorkDone(const FileWorkTimes& times) {
  ++passesCompleted_;
  if (!recording()) return;
  passesNoted_->store(passesCompleted_, std::memory_order_relaxed);
  // A tail call where the wall clock is read: the common pass then makes no call and
  // saves no register.
  if (times[3] >= readWallFromNs_) [[unlikely]]
    return countAfterWallSecond(times);
  count(times);
}

void RunRecord::countAfterWallSecond(const FileWorkTimes& times) {
  enterWallSecond(times[3]);
  count(times);
}

void RunRecord::count(const FileWorkTimes& times) {
  const std::int64_t endNs = times[3];
  tally_->add({.passUs = microseconds(times[0], endNs),
               .opensNs = times[1] - times[0],
               .writesNs = times[2] - times[1],
               .closesNs = endNs - times[2]});
}

// The wall clock's second at a pass's end, from the pass's own monotonic reading: the wall
// clock is read once a second, at the first pass that ends about when the next second
// should begin (or later), and between readings it is taken to run with the monotonic
// clock, so that a pass before that moment ends in the second of the latest reading. A
// step of the wall clock shows at its next reading, within a second, as the change of wall
// less monotonic since the reading before; it goes on the line of the interval this pass
// is in.
void RunRecord::enterWallSecond(std::int64_t monotonicNs) {
  const std::int64_t monotonicUs = monotonicNs / 1000;
  const UtcTime now = host_.utcNow();
  const std::int64_t offsetUs =
      now.seconds * kMicrosecondsPerSecond + now.microseconds - monotonicUs;
  const std::int64_t change = offsetUs - wallMinusMonotonicUs_;
  const bool stepped = wallRead_ && (change >= kClockStepUs || change <= -kClockStepUs);
  wallRead_ = true;
  wallMinusMonotonicUs_ = offsetUs;
  // The monotonic moment whose predicted wall time is the next second less the margin.
  readWallFromNs_ = ((now.seconds + 1) * kMicrosecondsPerSecond - kWallMarginUs - offsetUs) * 1000;
  if (tally_->enterSecond(now.seconds)) appendClosedInterval();
  if (stepped) openIntervalStepUs_ += change;
}

void RunRecord::appendClosedInterval() {
  intervalLine(line_, workstationJson_, tally_->closed(), openIntervalStepUs_);
  openIntervalStepUs_ = 0;
  append(line_);
}

void RunRecord::ended(std::string_view ending, int status) {
  if (!recording()) return;
  appendLastInterval();
  endLine(ending, status, "null");
}

void RunRecord::trapped(const Failure& failure, int status) {
  if (!recording()) return;
  if (!started_) appendStart(host_.utcNow());  // the run ends before its first pass
  appendLastInterval();
  endLine(record_schema::ending::kTrap, status, jsonString(failure.cause()));
}

// The second that was still open when the run ended, if a pass ended in it.
void RunRecord::appendLastInterval() {
  if (tally_ && tally_->closeOpen()) appendClosedInterval();
}

std::string RunRecord::startLineAt(UtcTime time) {
  return startLine({.workstation = workstation_,
                    .host = host_.nodeName(),
                    .pid = host_.processId(),
                    .version = kVersionNumber,
                    .directory = directory_,
                    .time = time});
}

void RunRecord::appendStart(UtcTime time) {
  const std::string line = startLineAt(time);
  recordFailed_ = true;  // stays set when the write throws
  host_.appendStartLine(line);
  recordFailed_ = false;
  started_ = true;
}

void RunRecord::append(std::string_view line) {
  recordFailed_ = true;  // stays set when the write throws
  host_.appendLine(line);
  recordFailed_ = false;
}

void RunRecord::endLine(std::string_view ending, int status, std::string_view causeJson) {
  std::string line;
  appendEndLine(line, workstationJson_, host_.utcNow(), ending, status, passesCompleted_,
                causeJson);
  recordFailed_ = true;
  host_.appendEndLine(line);
  recordFailed_ = false;
}

}  // namespace tav49
