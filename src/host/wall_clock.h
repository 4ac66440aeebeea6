// The realtime clock: the local time and date as texts, the epoch seconds and microseconds.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

namespace tav49 {

ClockReading readWallClock();  // the text hh:mm:ss, 24-hour, hundredths dropped
std::string readWallDate();    // mm-dd-yyyy
// The realtime clock in microseconds since the epoch.
std::int64_t realtimeMicros();

}  // namespace tav49
