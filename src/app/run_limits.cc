/*
 * Holds a run until its start time and marks when a limit is reached: begin stores the monotonic
 * start, and fileWorkDone checks each finished pass and sets limitReached_, which passEnds
 * returns.
 */
#include "app/run_limits.h"

#include "record/record_schema.h"

namespace tav49 {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

void RunLimits::waitForStart() {
  if (startAt_) host_.waitUntil(*startAt_);
}

void RunLimits::begin() {
  if (durationSeconds_) runStartNs_ = host_.monotonicNanoseconds();
}

void RunLimits::fileWorkDone(const FileWorkTimes& times) {
  ++passesCompleted_;
  // The count is tested first, so a pass that reaches both limits ends as kPasses.
  if (passes_ && passesCompleted_ >= *passes_) {
    limitReached_ = record_schema::ending::kPasses;
  } else if (durationSeconds_ && times[static_cast<int>(FileWorkStep::kClosesDone)] - runStartNs_ >=
                                     *durationSeconds_ * kNanosecondsPerSecond) {
    limitReached_ = record_schema::ending::kDuration;
  }
}

}  // namespace tav49
