#include "app/run_observers.h"

#include "app/run_limits.h"
#include "app/run_record.h"
#include "record/record_schema.h"

namespace tav49 {

RunObservers::RunObservers(const RunOptions& options, RecordHost& host) {
  // The features, each with its option. The record first: at the run's begin its start
  // line goes out before the duration's clock starts, just before the first pass.
  if (options.logPath) all_.push_back(std::make_unique<RunRecord>(*options.logPath, host));
  if (options.startAt || options.passes || options.durationSeconds) {
    all_.push_back(std::make_unique<RunLimits>(options, host));
  }

  for (const std::unique_ptr<PassObserver>& observer : all_) {
    if (!observer->watchesPasses()) continue;
    passWatchers_.push_back(observer.get());
    fileWorkClock_.steps |= observer->timedSteps();
    if (observer->endsRuns()) runEnders_.push_back(observer.get());
  }
}

void RunObservers::open(const std::string& workstationName) {
  for (const auto& observer : all_) observer->open(workstationName);
}

void RunObservers::waitForStart() {
  for (const auto& observer : all_) observer->waitForStart();
}

void RunObservers::begin() {
  for (const auto& observer : all_) observer->begin();
}

void RunObservers::ended(int status) {
  const std::string_view ending = ending_ != nullptr ? ending_ : record_schema::ending::kQuit;
  for (const auto& observer : all_) observer->ended(ending, status);
}

void RunObservers::trapped(const Failure& failure, int status) {
  for (const auto& observer : all_) observer->trapped(failure, status);
}

}  // namespace tav49
