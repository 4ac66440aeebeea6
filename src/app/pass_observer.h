// What an option adds to a run: one class on this interface, told of the run's seams
// (start-up calls them) and of each pass (the pass cycle does), each step a no-op unless
// the feature needs it. RunObservers holds the list a run's options ask for.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "base/file_work_clock.h"

namespace tav49 {

class PassObserver {
 public:
  virtual ~PassObserver() = default;

  // Once the name is accepted (workstationName in code page 437), before the wait; a
  // failure here throws before anything is drawn or made.
  virtual void open(const std::string& /*workstationName*/) {}
  // After open, before the directory step.
  virtual void waitForStart() {}
  // In the test directory, just before the first pass.
  virtual void begin() {}

  // Whether it is told of the passes at all, and which steps of the file work it needs
  // the clock of.
  virtual bool watchesPasses() const = 0;
  virtual unsigned timedSteps() const { return 0; }
  // Just after the last close of each pass; times holds the steps asked for.
  virtual void fileWorkDone(const FileWorkTimes& /*times*/) {}
  // Whether it may end the run at the end of a pass; then passEnds is asked after each.
  virtual bool endsRuns() const { return false; }
  // At the end of a pass the quit command did not end: the word of an ending ("passes",
  // "duration") ends the run there as the quit does; nullptr goes on.
  virtual const char* passEnds() { return nullptr; }

  // The run ended after the quit's steps: by the quit command ("quit") or by the word an
  // observer's passEnds gave.
  virtual void ended(std::string_view /*ending*/, int /*status*/) {}
  // The run ended in the trap screen; what this throws is told after the failure.
  virtual void trapped(const Failure& /*failure*/, int /*status*/) {}
};

}  // namespace tav49
