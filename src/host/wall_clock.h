// The realtime clock: the local time and date as texts, the epoch seconds and microseconds.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace tav49 {

// The text hh:mm:ss, 24-hour, hundredths dropped, and the date mm-dd-yyyy, of one moment;
// valid until the next reading.
const ClockReading& readWallClock();
// The realtime clock in microseconds since the epoch.
std::int64_t realtimeMicros();

}  // namespace tav49
