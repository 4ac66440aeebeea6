// The character set of the panel's glyphs comes from the locale the environment names, as
// setlocale would find it: line-drawing glyphs in UTF-8, their ASCII look-alikes otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_session.h"

namespace tav49 {
namespace {

struct LocaleCase {
  const char* what;
  std::vector<std::string> environment;
  bool utf8;
};

TEST(LocaleCharsetE2e, TheLocaleNamedFirstDecidesTheGlyphs) {
  const std::vector<LocaleCase> cases = {
      {"LC_ALL", {"LC_ALL=C.UTF-8", "LC_CTYPE=C", "LANG=C"}, true},
      {"LC_ALL before the others", {"LC_ALL=C", "LC_CTYPE=C.UTF-8", "LANG=C.UTF-8"}, false},
      {"LC_CTYPE when LC_ALL is empty", {"LC_ALL=", "LC_CTYPE=C.UTF-8", "LANG=C"}, true},
      {"LANG when both are empty", {"LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-8"}, true},
      {"POSIX", {"LC_ALL=POSIX", "LC_CTYPE=", "LANG="}, false},
      {"none at all", {"LC_ALL=", "LC_CTYPE=", "LANG="}, false},
      {"a locale not installed", {"LC_ALL=", "LC_CTYPE=", "LANG=xx_YY.UTF-8"}, false},
      // The C locale in UTF-8 is known by its name under each spelling of the set.
      {"C.utf8", {"LC_ALL=", "LC_CTYPE=C.utf8", "LANG=C"}, true},
      {"C.Utf-8", {"LC_ALL=", "LC_CTYPE=", "LANG=C.Utf-8"}, true},
      {"a set that only begins as UTF-8", {"LC_ALL=", "LC_CTYPE=", "LANG=C.UTF-80"}, false},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryDirectory dir;
    TerminalSession session(
        {.args = {"WS"}, .directory = dir.path(), .environment = c.environment, .typedAhead = "q"});
    const ExitStatus status = session.waitForExit();
    ASSERT_TRUE(status.exited && status.code == 0) << session.screenText();
    // The first frame draws the panel's top left corner first.
    const std::string corner = c.utf8 ? "\x1b[1;1H\xE2\x94\x8C" : "\x1b[1;1H+";
    EXPECT_NE(session.output().find(corner), std::string::npos) << session.output().substr(0, 80);
  }
}

}  // namespace
}  // namespace tav49
