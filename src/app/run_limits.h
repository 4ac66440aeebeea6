// The run's limits in time: --start-at waits before the directory step, --passes and
// --duration end the run as the quit does at the end of the pass that reaches them.
#pragma once

#include <cstdint>
#include <optional>

#include "app/pass_observer.h"
#include "app/run_options.h"
#include "host/record_host.h"

namespace tav49 {

class RunLimits : public PassObserver {
 public:
  RunLimits(const RunOptions& options, RecordHost& host)
      : startAt_(options.startAt),
        passes_(options.passes),
        durationSeconds_(options.durationSeconds),
        host_(host) {}

  void waitForStart() override;
  void begin() override;
  bool watchesPasses() const override { return passes_ || durationSeconds_; }
  // The duration is measured to the end of each pass's file work.
  unsigned timedSteps() const override {
    return durationSeconds_ ? stepBit(FileWorkStep::kClosesDone) : 0;
  }
  void fileWorkDone(const FileWorkTimes& times) override;
  bool endsRuns() const override { return watchesPasses(); }
  const char* passEnds() override { return limitReached_; }

 private:
  std::optional<StartAt> startAt_;
  std::optional<std::uint64_t> passes_;
  std::optional<std::int64_t> durationSeconds_;
  RecordHost& host_;
  std::int64_t runStartNs_ = 0;
  std::uint64_t passesCompleted_ = 0;
  const char* limitReached_ = nullptr;  // "passes" or "duration", once reached
};

}  // namespace tav49
