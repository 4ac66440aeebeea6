// The local clock and date as texts, and the realtime clock.
#pragma once

#include <cstdint>
#include <string>

namespace tav49 {

std::string clockText();  // hh:mm:ss, 24-hour, hundredths dropped
std::string dateText();   // mm-dd-yyyy
// The realtime clock in microseconds since the epoch.
std::int64_t realtimeMicros();

}  // namespace tav49
