// The live view's console on Windows.
#include <windows.h>

#include "host/live_terminal.h"
#include "host/windows_console.h"
#include "host/windows_ending.h"
#include "host/windows_keyboard.h"

namespace tav49 {

struct LiveTerminal::Parts {
  WindowsConsole screen;
  WindowsKeyboard keyboard;
};

LiveTerminal::LiveTerminal() : parts_(std::make_unique<Parts>()) {
  ending::install();
}

LiveTerminal::~LiveTerminal() = default;

void LiveTerminal::show(const LineScreen& screen) {
  parts_->screen.showLines(screen);
}

// A resize is seen among the keys: the window is read again there.
TerminalSize LiveTerminal::size() {
  return parts_->screen.size();
}

// The console's input handle is signalled while input events wait.
void LiveTerminal::wait(int milliseconds) {
  WaitForSingleObject(GetStdHandle(STD_INPUT_HANDLE), static_cast<DWORD>(milliseconds));
}

std::string LiveTerminal::pollKey() {
  std::string key = parts_->keyboard.poll();
  if (parts_->keyboard.takeResize()) parts_->screen.invalidate();
  return key;
}

void LiveTerminal::giveBack(const TextConsole& handedOver) {
  parts_->screen.showHandedOver(handedOver);
  parts_->keyboard.handOver();
}

}  // namespace tav49
