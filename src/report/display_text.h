// Texts from records and file names made safe to show: a record comes from another
// machine, and a control byte in a workstation name must not drive the reader's terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tav49 {

// UTF-8 text with every control character (C0, DEL, C1) and every byte that is not valid
// UTF-8 shown as "?".
std::string printableText(std::string_view text);
// The number of characters (code points) of valid UTF-8 text.
std::size_t characterCount(std::string_view text);
// Milliseconds with three decimals, from microseconds: 1523 -> "1.523".
std::string millisecondsText(std::uint64_t micros);
// Seconds with one decimal, from microseconds.
std::string secondsWithTenths(std::int64_t micros);
// A rate with one decimal.
std::string rateText(double perSecond);

}  // namespace tav49
