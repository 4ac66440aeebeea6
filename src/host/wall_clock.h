// The realtime clock: the local time and date as texts, the epoch seconds and microseconds.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

namespace tav49 {

ClockReading readWallClock();  // the text hh:mm:ss, 24-hour, hundredths dropped
// The same text alone, and the date mm-dd-yyyy: each valid until the next such read.
const std::string& readWallClockText();
const std::string& readWallDate();
// The realtime clock in microseconds since the epoch.
std::int64_t realtimeMicros();

}  // namespace tav49
