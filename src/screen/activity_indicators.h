// The two marks that step one column per pass in the speed boxes of the status panel: the
// opening mark right to left (a cycle of 23 passes), the closing mark left to right (a
// cycle of 22); their places are in panel_layout.h.
#pragma once

#include "screen/panel_layout.h"
#include "screen/text_console.h"

namespace tav49 {

class ActivityIndicators {
 public:
  void stepOpening(TextConsole& console);
  void stepClosing(TextConsole& console);

  int openingPosition() const { return opening_; }
  int closingPosition() const { return closing_; }

 private:
  // Whole columns: they start whole and step by one, so a real would hold them exactly and
  // its rounding would change nothing.
  int opening_ = panel::kOpeningFirstColumn;      // the column of the next opening mark
  int closing_ = panel::kClosingFirstColumn - 1;  // the column of the closing mark last drawn
};

}  // namespace tav49
