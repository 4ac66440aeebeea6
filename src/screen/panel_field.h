// A text the passes keep at one place of the panel, such as the clock or the elapsed time:
// printed again only when it differs from the text printed there last, or when the screen
// has been cleared since. Most passes change none of them, so most print nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/text_console.h"

namespace tav49 {

class PanelField {
 public:
  PanelField(int row, int column) : row_(row), column_(column) {}

  // The text at the field's place; where an earlier one was longer, blanks over its rest.
  // Printed or not, the cursor ends after what a print leaves: a field never reaches
  // column 80, and between clears nothing but the field prints into its cells.
  void print(TextConsole& console, std::string_view text) {
    if (clears_ == console.clears() && text == shown_) {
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

}  // namespace tav49
