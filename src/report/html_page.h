// The report as one self-contained page, for the people who asked for the test: the
// heading, the incidents, the table and the plot, with its styles inline and nothing
// fetched. Readable on a phone (the table scrolls on its own, the plot scales to the
// width) and printable. The page is made by gnuplot in one go: its print statements give
// the HTML around the plot's SVG, all on its standard output, so the page is written
// whole or not at all as the plot is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/fleet.h"
#include "report/incidents.h"
#include "report/run_selection.h"

namespace tav49 {

// Text for HTML: & < > " ' as entities, control characters and invalid UTF-8 as "?".
std::string htmlText(std::string_view text);

// The page up to where the plot goes, and after it. The workstations missing are rows of
// their own, first.
std::string htmlPageTop(const Fleet& fleet, const std::vector<MissingWorkstation>& missing,
                        const std::vector<Incident>& incidents);
std::string htmlPageBottom();

// A gnuplot program that writes `top`, the plot (an SVG program of gnuplotScript, or
// nothing), and `bottom` to its standard output, in that order.
std::string gnuplotPageScript(const std::string& top, const std::string& plot,
                              const std::string& bottom);

}  // namespace tav49
