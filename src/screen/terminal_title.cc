/*
 * Wraps a code page 437 title in xterm's title sequences; TitleView records what was sent, so a
 * repeated title adds no bytes and the restore pops only after a push.
 */
#include "screen/terminal_title.h"

#include "base/utf8.h"

namespace tav49 {

std::string titleText(const std::string& title, Charset charset) {
  std::string text;
  for (const char byte : title) {
    const char32_t glyph = terminalGlyph(static_cast<std::uint8_t>(byte), charset);
    // Nothing in a title may end the sequence or start another.
    if (glyph < 0x20 || glyph == 0x7F || (glyph >= 0x80 && glyph < 0xA0)) {
      text += '?';
    } else {
      appendUtf8(text, glyph);
    }
  }
  return text;
}

void appendTitle(const std::string& title, Charset charset, TitleView& view, std::string& out) {
  if (title.empty() || title == view.shown) return;
  // Pushed once only: a second push would save our own title, and the single pop would bring that
  // back.
  if (!view.pushed) out += "\x1b[22;0t";
  view.pushed = true;
  view.shown = title;
  out += "\x1b]2;" + titleText(title, charset) + "\x1b\\";
}

void appendTitleRestore(TitleView& view, std::string& out) {
  if (view.pushed) out += kTitlePop;
  view = {};
}

}  // namespace tav49
