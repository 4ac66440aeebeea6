// The live view's terminal on POSIX.
#include <unistd.h>

#include "host/live_terminal.h"
#include "host/posix_ending.h"
#include "host/posix_keyboard.h"
#include "host/posix_signals.h"
#include "host/posix_terminal.h"

namespace tav49 {

// Both members exist before the constructor body saves the modes and enters raw mode.
struct LiveTerminal::Parts {
  PosixTerminal terminal{STDOUT_FILENO, localeCharset()};
  PosixKeyboard keyboard{STDIN_FILENO};
};

LiveTerminal::LiveTerminal() : parts_(std::make_unique<Parts>()) {
  ending::saveModes(STDIN_FILENO);
  signals::install(STDOUT_FILENO);
  ending::enterRaw();
}

// Defaulted here, where Parts is complete, because unique_ptr needs the whole type to delete it.
LiveTerminal::~LiveTerminal() = default;

void LiveTerminal::show(const TextConsole& console) {
  parts_->terminal.show(console);
}

// A signal (a resize) ends the wait early as well.
void LiveTerminal::wait(int milliseconds) {
  parts_->keyboard.waitForInput(milliseconds);
}

std::string LiveTerminal::pollKey() {
  return parts_->keyboard.poll();
}

void LiveTerminal::giveBack(TextConsole& console) {
  // showHandedOver expects a console already handed over; raw mode is left only once that screen
  // is drawn.
  console.handOver();
  parts_->terminal.showHandedOver(console);
  ending::leaveRaw();
}

}  // namespace tav49
