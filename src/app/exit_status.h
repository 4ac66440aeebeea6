// The exit statuses of the program's own endings (the signal endings are 128 + the signal).
#pragma once

namespace tav49 {

inline constexpr int kStatusQuit = 0;
inline constexpr int kStatusTrap = 1;
inline constexpr int kStatusFailure = 1;  // a failure the trap did not take
inline constexpr int kStatusUsage = 2;

// tav49-report: every record read whole and every workstation ran clean is kStatusQuit;
// no record could be read is kStatusFailure (a failure too); records were read but not
// all is well: a run failed, is lost or still running, a workstation expected is missing,
// or a file or line that could be read was not (bad lines, a file that is no record, one
// that cannot be opened).
inline constexpr int kStatusNotAllWell = 3;

}  // namespace tav49
