#include "app/pace_title.h"

namespace tav49 {

void PaceTitle::passEnded(std::int64_t epochSecond, TextConsole& console) {
  if (passes_ == 0) {
    console.setTitle(name_);
  } else if (epochSecond != second_) {
    // The second before this one; none ended in it when the passes are slower than that.
    const std::uint64_t last = epochSecond == second_ + 1 ? passes_ : 0;
    console.setTitle(name_ + " " + std::to_string(last) + "/s");
  }
  if (epochSecond != second_) {
    second_ = epochSecond;
    passes_ = 0;
  }
  ++passes_;
}

}  // namespace tav49
