// The status panel: the full frame the operator watches while the test runs.
#pragma once

#include <string_view>

#include "screen/text_console.h"

namespace tav49 {

// Draws the whole panel from where the cursor stands (row 1, column 1 on a cleared
// screen). Leaves the cursor at row 12, column 48 and the colour yellow.
void drawStatusPanel(TextConsole& console, std::string_view versionText,
                     std::string_view directoryName, std::string_view previousClockText);

}  // namespace tav49
