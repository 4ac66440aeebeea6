// What the wine end-to-end tests share: the fixture that runs a Windows program of the
// windows preset under wine in a pseudo-terminal, in a fresh directory, and skips with the
// reason where wine or the program is missing.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "terminal_session.h"

namespace tav49 {

inline constexpr const char* kWine = TAV49_WINE;
inline constexpr const char* kExe = TAV49_BINARY;
inline constexpr const char* kReportExe = TAV49_REPORT_BINARY;
// wine starts in well under a second; a loaded CI is slower.
inline constexpr double kSeconds = 60;

class WindowsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(kWine).empty()) GTEST_SKIP() << "wine is not installed: tav49.exe not run";
    if (!exists(kExe)) GTEST_SKIP() << kExe << " is missing: build the windows preset first";
  }

  // tav49.exe (or another program of the build) with these arguments, in the directory.
  SessionOptions options(std::vector<std::string> args, std::string keys = {},
                         const std::string& program = kExe) const {
    args.insert(args.begin(), program);
    return {.args = args,
            .directory = dir_.path(),
            .environment = {"WINEPREFIX=" TAV49_WINE_PREFIX, "WINEDEBUG=-all",
                            "WINEDLLOVERRIDES=mscoree,mshtml="},
            .typedAhead = keys,
            .program = kWine};
  }
  // tav49-report.exe, on a terminal wide enough for its table.
  SessionOptions report(std::vector<std::string> args) const {
    SessionOptions run = options(std::move(args), {}, kReportExe);
    run.columns = 200;
    return run;
  }
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

  TemporaryDirectory dir_;
};

// Keys typed in advance, as standard input: wine's console takes keys typed into the
// terminal in its own time, so only a file makes a run of exactly so many passes.
inline std::function<void()> keysFromFile(const std::string& path) {
  return [path] {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0) _exit(125);
    close(fd);
  };
}

// The run ended with the code and left the cursor shown.
inline void expectStatus(TerminalSession& session, int code) {
  const ExitStatus status = session.waitForExit(kSeconds);
  EXPECT_TRUE(status.exited) << session.screenText();
  EXPECT_EQ(status.code, code) << session.screenText() << session.errors();
  EXPECT_TRUE(session.cursorVisible());
}

// The lines of a file, each without its "\n".
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace tav49
