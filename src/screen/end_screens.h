// The screens that end the program: syntax, name too long, trap, farewell.
#pragma once

#include <string_view>

#include "base/version.h"
#include "screen/text_console.h"

namespace tav49 {

// What the program calls itself by: the command-name stem, then the release digits.
inline constexpr std::string_view kCommandStem = "Tav";

void showSyntaxScreen(TextConsole& console);
void showNameTooLongScreen(TextConsole& console);
void showTrapScreen(TextConsole& console, std::string_view directoryName);
void showFarewellScreen(TextConsole& console);

}  // namespace tav49
