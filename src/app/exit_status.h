// The exit statuses of the program's own endings (the signal endings are 128 + the signal).
#pragma once

namespace tav49 {

inline constexpr int kStatusQuit = 0;
inline constexpr int kStatusTrap = 1;
inline constexpr int kStatusFailure = 1;  // a failure the trap did not take
inline constexpr int kStatusUsage = 2;

}  // namespace tav49
