// tav49-report --live: the fleet view on the terminal, following the records as they
// grow, redrawn each second until q. The terminal is taken and given back as tav49 does.
#pragma once

#include <string>
#include <vector>

namespace tav49 {

// Returns the exit status: 0 after q, 1 when no record was readable by then. The messages
// about files are kept and written to standard error after the terminal is given back.
// `expected`: the workstations that should be there; those without a run yet are rows too.
int runLiveView(const std::vector<std::string>& paths, const std::string& version,
                const std::vector<std::string>& expected);

}  // namespace tav49
