#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "host/platform.h"
#include "host/windows_ending.h"
#include "host/windows_text.h"
#include "record/record_schema.h"

namespace tav49 {

// The narrow argv of the C runtime has lost what the ANSI code page lacks: the wide
// command line is read instead.
std::vector<std::string> processArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide != nullptr && i < count; ++i) arguments.push_back(utf8Text(wide[i]));
  LocalFree(wide);
  return arguments;
}

void endWithoutMemory(int status, std::string_view errorLine, std::string_view causeJson) {
  ending::endNow({.status = status,
                  .ending = record_schema::ending::kTrap,
                  .causeJson = causeJson,
                  .errorLine = errorLine});
}

}  // namespace tav49
