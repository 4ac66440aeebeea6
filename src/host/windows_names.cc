/*
 * Tests names as code page 437 bytes, before any conversion; windowsFileName then turns one into
 * UTF-8 and from that into UTF-16, without testing it.
 */
#include "host/windows_names.h"

#include "base/load_line.h"
#include "host/windows_text.h"
#include "names/file_names.h"

namespace tav49 {
namespace {

constexpr std::string_view kForbidden = "<>:\"/\\|?*";
constexpr char kSuperscriptTwo = '\xFD';  // code page 437's only superscript digit

// Compares the whole name without its trailing blanks: "com1 " becomes COM1 and is a device, while
// COM10 has five characters and is not.
bool isDeviceName(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const std::string stem = upperCased(name);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  if (stem.size() != 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) {
    return false;
  }
  return (stem[3] >= '0' && stem[3] <= '9') || stem[3] == kSuperscriptTwo;
}

}  // namespace

bool windowsAcceptsName(std::string_view cp437) {
  return usableName(cp437) && !isDeviceName(cp437) &&
         cp437.find_first_of(kForbidden) == std::string_view::npos;
}

bool windowsAcceptsWorkstationName(std::string_view cp437) {
  if (!windowsAcceptsName(cp437)) return false;
  for (int k = 1; k <= kTestFileCount; ++k) {
    if (!windowsAcceptsName(std::string(cp437) + std::to_string(k))) return false;
  }
  return true;
}

WindowsFileName windowsFileName(std::string_view cp437) {
  std::string shown = fileSystemName(cp437);
  // The braces are evaluated left to right, so wideText reads shown before it is moved from.
  return {wideText(shown), std::move(shown)};
}

}  // namespace tav49
