// The local clock and date as texts.
#pragma once

#include <string>

namespace tav49 {

std::string clockText();  // hh:mm:ss, 24-hour, hundredths dropped
std::string dateText();   // mm-dd-yyyy

}  // namespace tav49
