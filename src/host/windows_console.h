// The screen on Windows: shows the console model through the classic console API, writing
// only the cells that changed since the last flush, in one WriteConsoleOutputW (the DOS
// attribute byte is the console's own). The model's 25x80 sit at the top left of the
// console window; a window smaller than that is drawn clipped. When standard output is
// not a console, the VT stream the POSIX terminal gets is written to it instead.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "host/process.h"
#include "screen/frame_diff.h"
#include "screen/line_screen.h"
#include "screen/text_console.h"

namespace tav49 {

class WindowsConsole {
 public:
  WindowsConsole();

  // Sends what changed; nothing when the model is unchanged.
  void show(const TextConsole& console);
  // Shows the console with the cursor visible and its own title back (hand-over, ending).
  void showHandedOver(const TextConsole& console);
  // The window changed or a child drew on it: the next flush repaints it all.
  void invalidate();

  // The live view: the lines that changed, in one WriteConsoleOutputW, clipped to the
  // window. The console's frame is then no longer what is shown.
  void showLines(const LineScreen& screen);
  // The window's size (80x25 when standard output is no console).
  TerminalSize size() const;

 private:
  void render(const TextConsole& console);
  void readWindow();
  void clearWindow();
  void drawChangedCells(const TextConsole& console, bool everyRow);
  void setCursorVisible(bool visible);
  void writeStream(const TextConsole& console);
  void writeBytes(const std::string& bytes);
  // The window's title; the console's own is kept by the ending the first time.
  void showTitle(const std::string& title);

  HANDLE out_;
  bool isConsole_ = false;
  DWORD cursorSize_ = 25;
  COORD origin_{0, 0};  // the window's top left in the screen buffer
  SHORT windowRows_ = kRows;
  SHORT windowColumns_ = kColumns;
  int rows_ = kRows;  // what of the model fits in the window
  int columns_ = kColumns;
  Frame shown_{};
  bool known_ = false;
  int cursorVisible_ = -1;  // 1 shown, 0 hidden, -1 unknown
  std::uint64_t clears_ = 0;
  std::uint64_t beeps_ = 0;
  std::string shownTitle_;  // code page 437; empty: the console's own
  std::uint64_t shownRevision_ = ~std::uint64_t{0};
  std::array<std::uint64_t, kRows> rowRevisions_{};
  std::array<CHAR_INFO, kRows * kColumns> cells_{};
  // Standard output that is no console gets the VT stream.
  TerminalView view_;
  std::string stream_;
  LinesView lines_;  // the live view's lines as shown
};

}  // namespace tav49
