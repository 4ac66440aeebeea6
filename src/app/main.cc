// tav49 NAME: puts a fixed file load on the current directory's file server from this
// workstation and shows its pace on an 80x25 panel.
#include <string.h>

#include <string>

#include "app/startup.h"
#include "host/platform.h"
#include "screen/text_console.h"

namespace {

constexpr const char kUsage[] =
    "Usage: tav49 NAME\n"
    "Makes the directory NAME (at most 6 characters) in the current directory and writes\n"
    "15 test files in it over and over, showing how fast each pass goes.\n"
    "Keys: Q quits (the test files are deleted, the directory stays), S opens a shell.\n"
    "Exit status: 0 after Q, 1 on a failure, 2 for a missing or too long NAME,\n"
    "128 + N when ended by signal N.\n";
constexpr const char kVersion[] = "tav49 4.9\n";

using tav49::Stream;
using tav49::writeText;

// The panel needs 80x25; a terminal that reports no size is taken as large enough.
bool terminalTooSmall() {
  const tav49::ScreenSize size = tav49::outputScreenSize();
  if (size.rows == 0 && size.columns == 0) return false;
  if (size.rows >= tav49::kRows && size.columns >= tav49::kColumns) return false;
  writeText(Stream::kError, "Tav49: the terminal is " + std::to_string(size.columns) + "x" +
                                std::to_string(size.rows) + "; it needs at least 80x25\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    writeText(Stream::kOutput, kUsage);
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    writeText(Stream::kOutput, kVersion);
    return 0;
  }
  if (terminalTooSmall()) return 1;

  tav49::TextConsole console;
  tav49::CommandTail tail = tav49::processCommandTail(argc, argv);
  const std::string name = tail.text;
  tav49::PlatformHost host(console, std::move(tail));
  const tav49::Outcome outcome = tav49::runProgram(host, console, name);
  host.endProgram();
  if (outcome.unreported) {
    writeText(Stream::kError, outcome.unreported->line());
  }
  return outcome.status;
}
