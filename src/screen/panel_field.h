// A text the passes keep at one place of the panel, such as the clock or the elapsed time:
// printed again only when it differs from the text printed there last, or when the screen
// has been cleared since. Most passes change none of them, so most print nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "screen/panel_layout.h"
#include "screen/text_console.h"

namespace tav49 {

// Whether two texts are equal; those of 8 to 16 bytes, as the clock, date and elapsed
// texts are, compare as two words (their first and their last 8 bytes).
inline bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() < 8 || a.size() > 16) return a == b;
  std::uint64_t words[4];
  std::memcpy(&words[0], a.data(), 8);
  std::memcpy(&words[1], a.data() + a.size() - 8, 8);
  std::memcpy(&words[2], b.data(), 8);
  std::memcpy(&words[3], b.data() + b.size() - 8, 8);
  return words[0] == words[2] && words[1] == words[3];
}

class PanelField {
 public:
  PanelField(int row, int column) : row_(row), column_(column) {}

  // The text at the field's place; where an earlier one was longer, blanks over its rest.
  // Printed or not, the cursor ends after what a print leaves: a field never reaches
  // column 80, and between clears nothing but the field prints into its cells.
  void print(TextConsole& console, std::string_view text) {
    if (clears_ == console.clears() && sameText(text, shown_)) {
      console.moveTo(row_, column_ + static_cast<int>(text.size()));
      return;
    }
    console.moveTo(row_, column_);
    console.printText(text);
    if (shown_.size() > text.size()) {
      console.printText(std::string(shown_.size() - text.size(), ' '));
    }
    shown_.assign(text);
    clears_ = console.clears();
  }

 private:
  int row_;
  int column_;
  std::string shown_;
  std::uint64_t clears_ = ~std::uint64_t{0};  // the console's clears when it was printed
};

// A label of the panel that the passes print, such as "Time now     : ": its text never
// changes, so it is printed again only after a clear; the cursor ends after it either way.
class PanelLabel {
 public:
  PanelLabel(int row, int column, std::string_view text)
      : row_(row), column_(column), text_(text) {}
  explicit PanelLabel(const panel::Label& label)
      : PanelLabel(label.row, label.column, label.text) {}

  void print(TextConsole& console) {
    if (clears_ == console.clears()) {
      console.moveTo(row_, column_ + static_cast<int>(text_.size()));
      return;
    }
    console.moveTo(row_, column_);
    console.printText(text_);
    clears_ = console.clears();
  }
  std::string_view text() const { return text_; }

 private:
  int row_;
  int column_;
  std::string_view text_;
  std::uint64_t clears_ = ~std::uint64_t{0};
};

}  // namespace tav49
