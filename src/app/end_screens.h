// The screens that end the program: syntax, name too long, trap, farewell.
#pragma once

#include <string_view>

#include "screen/text_console.h"

namespace tav49 {

// What the program calls itself by: the command-name stem and the release digits.
inline constexpr std::string_view kCommandStem = "Tav";
inline constexpr std::string_view kReleaseDigits = "49";
inline constexpr std::string_view kVersionText = "4.9\xE1";

void showSyntaxScreen(TextConsole& console);
void showNameTooLongScreen(TextConsole& console);
void showTrapScreen(TextConsole& console, std::string_view directoryName);
void showFarewellScreen(TextConsole& console);

}  // namespace tav49
