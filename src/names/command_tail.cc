#include "names/command_tail.h"

#include <string_view>

#include "base/utf8.h"
#include "screen/cp437.h"

namespace tav49 {
namespace {

// Decodes one UTF-8 character from the front of text; -1 for a byte that does not begin a
// well-formed one (the byte is then consumed alone).
long decodeUtf8(std::string_view& text) {
  char32_t cp = 0;
  const std::size_t length = utf8CharacterAt(text, 0, cp);
  text.remove_prefix(length == 0 ? 1 : length);
  return length == 0 ? -1 : static_cast<long>(cp);
}

}  // namespace

CommandTail readCommandTail(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  CommandTail tail;
  std::string_view rest = joined;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty()) {
    const long cp = decodeUtf8(rest);
    const int byte = cp < 0 ? -1 : cp437FromUnicode(static_cast<char32_t>(cp));
    if (byte < 0) {
      tail.text += '?';
      tail.valid = false;
    } else {
      tail.text += static_cast<char>(byte);
    }
  }
  return tail;
}

}  // namespace tav49
