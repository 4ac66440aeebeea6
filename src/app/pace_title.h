// The terminal's title while the panel runs: the workstation's name and the passes that
// ended in the last whole second, "WS1 312/s", changed once a second at the end of the
// pass that opens a new second (so it goes out in that pass's one terminal write).
#pragma once

#include <cstdint>
#include <string>

#include "screen/text_console.h"

namespace tav49 {

class PaceTitle {
 public:
  explicit PaceTitle(std::string workstationName) : name_(std::move(workstationName)) {}

  // A pass ended in the wall-clock second `epochSecond`.
  void passEnded(std::int64_t epochSecond, TextConsole& console);

 private:
  std::string name_;
  std::int64_t second_ = 0;
  std::uint64_t passes_ = 0;  // ended in second_
};

}  // namespace tav49
