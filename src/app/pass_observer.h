// What watches the passes of a run from inside the pass cycle, when an option asks for it:
// told the steps of each pass's file work, and asked at the end of each pass whether the
// run ends there.
#pragma once

namespace tav49 {

enum class FileWorkStep {
  kBegins,      // just before the first open
  kOpensDone,   // after the last open
  kWritesDone,  // after the last write
  kClosesDone,  // just after the last close
};

class PassObserver {
 public:
  virtual ~PassObserver() = default;
  virtual void fileWork(FileWorkStep step) = 0;
  // At the end of a pass the quit command did not end: true ends the run as the quit does.
  virtual bool passEnds() = 0;
};

}  // namespace tav49
