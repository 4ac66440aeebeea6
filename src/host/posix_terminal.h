// The terminal: shows the console model through a shadow of what the screen holds, one
// write(2) per flush, and knows its size and character set.
#pragma once

#include <optional>
#include <string>

#include "host/process.h"
#include "screen/frame_diff.h"
#include "screen/terminal_title.h"
#include "screen/text_console.h"

namespace tav49 {

// The size of the terminal on fd; nothing when fd is not a terminal whose size can be read.
std::optional<TerminalSize> reportedSize(int fd);

class PosixTerminal {
 public:
  PosixTerminal(int outFd, Charset charset);

  // Sends what changed since the last flush; nothing when the model is unchanged. After a
  // resize or a resume the whole screen is repainted. A screen that cannot be written (a
  // closed output, a full disk behind a redirect) is a failure once; after it nothing
  // more is sent, so the ending only gives back the modes and names the cause. A
  // terminal that went away ends the program as SIGHUP does.
  void show(const TextConsole& console);
  // Shows the console and gives the terminal its own colours back (hand-over, ending).
  void showHandedOver(const TextConsole& console);
  // What the terminal shows is no longer known (a child drew on it): repaint next time.
  void invalidate() { view_.invalidate(); }

 private:
  // After a resize or a resume: the size read again, the screen repainted whole. True then.
  bool repaintIfAsked();
  // The bytes that bring the screen to the console, into out_.
  void composeFrame(const TextConsole& console);
  // Writes out_ and keeps what an emergency exit must send while this frame is shown.
  void send(const TextConsole& console);
  void readSize();
  void writeAll();

  int fd_;
  Charset charset_;
  TerminalView view_;
  TitleView title_;
  std::uint64_t shownRevision_ = ~std::uint64_t{0};
  std::string out_;
  std::string restore_;
  // What restore_ was made for: 2 x (256 x row + column of the hidden cursor, 0 none),
  // plus 1 while the title is pushed.
  int restoreFor_ = -1;
  bool broken_ = false;
};

// The character set of the user's locale: UTF-8 or plain ASCII.
Charset localeCharset();

}  // namespace tav49
