// The screen and keyboard of tav49-report --live, as tav49 takes them: on POSIX the
// terminal in raw mode and the ending signals, on Windows the console through its API and
// the control handler. Taken at construction; given back by giveBack, and by an ending
// signal or event, which ends the program at once.
#pragma once

#include <memory>
#include <string>

#include "host/process.h"
#include "screen/line_screen.h"
#include "screen/text_console.h"

namespace tav49 {

class LiveTerminal {
 public:
  LiveTerminal();
  ~LiveTerminal();
  LiveTerminal(const LiveTerminal&) = delete;
  LiveTerminal& operator=(const LiveTerminal&) = delete;

  // Sends what changed; after a resize the whole screen.
  void show(const LineScreen& screen);
  // The terminal's or console window's size now (80x25 when it reports none).
  TerminalSize size();
  // Waits until the time is up or a key (or other input) is there.
  void wait(int milliseconds);
  // One key, or empty; never waits.
  std::string pollKey();
  // Shows the console, which the caller has handed over, and gives the modes back.
  void giveBack(const TextConsole& handedOver);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace tav49
