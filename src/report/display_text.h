// Texts from records and file names made safe to show: a record comes from another
// machine, and a control byte in a workstation name must not drive the reader's terminal,
// nor an invisible or direction-changing character make one name read as another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tav49 {

// UTF-8 text with every control character (C0, DEL, C1) and every byte that is not valid
// UTF-8 shown as "?", and every character that shows nothing or changes the direction of
// the text around it (zero-width spaces and joiners, direction marks, embeddings,
// overrides and isolates, the byte order mark, tags) shown as "<U+XXXX>".
std::string printableText(std::string_view text);
// The columns a terminal gives valid UTF-8 text: East Asian wide and fullwidth characters
// take two, combining marks none, every other character one.
std::size_t displayWidth(std::string_view text);
// Printable text cut to at most `columns` columns (at least 2): a cut text ends in "…".
std::string fittedText(std::string_view text, std::size_t columns);
// Milliseconds with three decimals, from microseconds: 1523 -> "1.523".
std::string millisecondsText(std::uint64_t micros);
// The same, written at `at`, which has kMillisecondsTextBytes free (a CSV
// writes eight a row); returns the end of it.
inline constexpr std::size_t kMillisecondsTextBytes = 24;
char* putMillisecondsText(char* at, std::uint64_t micros);
// Seconds with one decimal, from microseconds.
std::string secondsWithTenths(std::int64_t micros);
// A rate with one decimal.
std::string rateText(double perSecond);

}  // namespace tav49
