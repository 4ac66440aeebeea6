// The features a run's options ask for, as one list of observers: start-up calls them at
// its seams and the pass cycle tells them of each pass. A new optional feature is one
// class on PassObserver, its option, and one line in the constructor here. With no
// option the list is empty and the program runs as if it were not there.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/pass_observer.h"
#include "app/run_options.h"
#include "base/failure.h"
#include "host/record_host.h"

namespace tav49 {

class RunObservers {
 public:
  // The observers of the options; host is their clocks, their wait and their record.
  RunObservers(const RunOptions& options, RecordHost& host);

  void open(const std::string& workstationName);
  void waitForStart();
  void begin();
  // What the pass cycle reports to; none when no observer watches the passes.
  RunObservers* passWatchers() { return passWatchers_.empty() ? nullptr : this; }

  // The clock the host reads at the steps of a pass's file work the observers need;
  // nullptr when none needs one.
  FileWorkClock* fileWorkClock() { return fileWorkClock_.steps != 0 ? &fileWorkClock_ : nullptr; }
  // After the last close of a pass: the observers told, with the clock's readings.
  void fileWorkDone() {
    for (PassObserver* observer : passWatchers_) observer->fileWorkDone(fileWorkClock_.times);
  }
  // At the end of a pass the quit command did not end: true ends the run as the quit does.
  bool passEnds() {
    for (PassObserver* observer : runEnders_) {
      if (const char* ending = observer->passEnds()) {
        ending_ = ending;
        return true;
      }
    }
    return false;
  }

  // Whether an observer (the count or the time) ended the run, not the quit command.
  bool endedByLimit() const { return ending_ != nullptr; }
  // The run ended after the quit's steps: by the quit command, or by the count or time.
  void ended(int status);
  // The run ended in the trap screen. A failure to write the record then is thrown.
  void trapped(const Failure& failure, int status);

 private:
  std::vector<std::unique_ptr<PassObserver>> all_;
  std::vector<PassObserver*> passWatchers_;
  std::vector<PassObserver*> runEnders_;  // those that may end the run after a pass
  FileWorkClock fileWorkClock_;
  const char* ending_ = nullptr;  // the word of the observer that ended the run
};

}  // namespace tav49
