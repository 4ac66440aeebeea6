// The realtime clock: the local time and date as texts, and the epoch seconds.
#pragma once

#include <string>

#include "host/host.h"

namespace tav49 {

ClockReading readWallClock();  // the text hh:mm:ss, 24-hour, hundredths dropped
std::string readWallDate();    // mm-dd-yyyy

}  // namespace tav49
