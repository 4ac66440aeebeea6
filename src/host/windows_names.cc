#include "host/windows_names.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <array>
#include <vector>

#include "host/file_names.h"
#include "host/windows_text.h"

namespace tav49 {
namespace {

constexpr std::string_view kForbidden = "<>:\"/\\|?*";
constexpr char kSuperscriptTwo = '\xFD';  // code page 437's only superscript digit

char upper(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool isDeviceName(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string stem;
  for (char ch : name) stem += upper(ch);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  if (stem.size() != 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) {
    return false;
  }
  return (stem[3] >= '0' && stem[3] <= '9') || stem[3] == kSuperscriptTwo;
}

}  // namespace

CommandTail windowsCommandTail() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> utf8;
  for (int i = 0; wide != nullptr && i < count; ++i) utf8.push_back(utf8Text(wide[i]));
  LocalFree(wide);
  std::vector<const char*> argv;
  for (const std::string& arg : utf8) argv.push_back(arg.c_str());
  return readCommandTail(static_cast<int>(argv.size()), argv.data());
}

bool windowsAcceptsName(std::string_view cp437) {
  if (cp437.empty() || isDeviceName(cp437)) return false;
  for (char byte : cp437) {
    const auto ch = static_cast<unsigned char>(byte);
    if (ch < 0x20 || ch == 0x7F || ch == '.' || kForbidden.find(byte) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool windowsAcceptsWorkstationName(std::string_view cp437, int testFiles) {
  if (!windowsAcceptsName(cp437)) return false;
  for (int k = 1; k <= testFiles; ++k) {
    if (!windowsAcceptsName(std::string(cp437) + std::to_string(k))) return false;
  }
  return true;
}

std::wstring windowsName(std::string_view cp437) {
  return wideText(hostName(cp437));
}

}  // namespace tav49
