// The terminal window's title as xterm sets it (OSC 2), kept on xterm's title stack: the
// title the terminal had is pushed (CSI 22;0 t) before the first one is set and popped
// (CSI 23;0 t) when the terminal is given back. Terminals without the stack ignore both.
// Pure: the bytes are appended to the renderer's frame, so the title goes in its write.
#pragma once

#include <string>

#include "screen/frame_diff.h"

namespace tav49 {

inline constexpr const char* kTitlePop = "\x1b[23;0t";

struct TitleView {
  std::string shown;  // the code page 437 title the terminal shows; empty: its own
  bool pushed = false;
};

// The title (code page 437) as UTF-8 glyphs, "?" for any control character.
std::string titleText(const std::string& title, Charset charset);
// Appends what sets the terminal's title to `title` (code page 437) if it shows another;
// nothing for an empty title.
void appendTitle(const std::string& title, Charset charset, TitleView& view, std::string& out);
// Appends what gives the terminal its own title back, if it was changed.
void appendTitleRestore(TitleView& view, std::string& out);

}  // namespace tav49
