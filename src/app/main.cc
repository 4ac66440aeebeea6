// tav49 NAME: puts a fixed file load on the current directory's file server from this
// workstation and shows its pace on an 80x25 panel.
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "app/startup.h"
#include "app/version.h"
#include "host/command_tail.h"
#include "host/posix_host.h"
#include "screen/text_console.h"

namespace {

constexpr const char kUsage[] =
    "Usage: tav49 NAME\n"
    "Makes the directory NAME (at most 6 characters, no dot, slash or control character)\n"
    "in the current directory and writes 15 test files in it over and over, showing how\n"
    "fast each pass goes (elapsed time from the system clock's seconds).\n"
    "Keys: Q quits (its 15 test files are deleted; the directory and other files stay),\n"
    "S opens a shell.\n"
    "A failure shows the error screen, then names its cause on standard error:\n"
    "  Tav49: error N: reason (operation name)\n"
    "Exit status: 0 after Q, 1 on a failure, 2 for a missing or too long NAME,\n"
    "128 + N when ended by signal N, 129 when the terminal goes away.\n";

void say(int fd, const std::string& text) {
  ssize_t ignored = write(fd, text.data(), text.size());
  (void)ignored;  // nowhere left to report a failed report
}

// The panel needs 80x25; a terminal that reports no size is taken as large enough.
bool terminalTooSmall() {
  winsize size{};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return false;
  if (size.ws_row == 0 && size.ws_col == 0) return false;
  if (size.ws_row >= tav49::kRows && size.ws_col >= tav49::kColumns) return false;
  say(STDERR_FILENO, "Tav49: the terminal is " + std::to_string(size.ws_col) + "x" +
                         std::to_string(size.ws_row) + "; it needs at least 80x25\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    say(STDOUT_FILENO, kUsage);
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    say(STDOUT_FILENO, "tav49 " + std::string(tav49::kVersionNumber) + "\n");
    return 0;
  }
  if (terminalTooSmall()) return 1;

  tav49::TextConsole console;
  tav49::CommandTail tail = tav49::readCommandTail(argc, argv);
  const std::string name = tail.text;
  tav49::PosixHost host(console, std::move(tail));
  const tav49::Outcome outcome = tav49::runProgram(host, console, name);
  host.endProgram();
  if (outcome.unreported) {
    say(STDERR_FILENO, outcome.unreported->line());
  }
  return outcome.status;
}
