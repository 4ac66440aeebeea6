#include "screen/activity_indicators.h"

#include "screen/panel_layout.h"

namespace tav49 {
namespace {

constexpr const char* kMark = "\xB0";
constexpr const char* kMarkThenBlank = "\xB0 ";
constexpr const char* kBlankMarkBlank = " \xB0 ";

}  // namespace

// Each step draws its mark and blanks what it leaves in one print where the cells lie side
// by side: the same cells and the same cursor as the mark and the blank printed apart.
void ActivityIndicators::stepOpening(TextConsole& console) {
  console.moveTo(panel::kOpeningRow, opening_);
  if (opening_ == panel::kOpeningLastColumn) {
    printLine(console, kMark);
    // The cycle ends: erase this mark and the one before it; the blank below then lands
    // on the empty margin of the box's bottom row.
    console.moveTo(panel::kOpeningRow, panel::kOpeningLastColumn);
    printLine(console, "  ");
    printLine(console, " ");
  } else {
    printLine(console, kMarkThenBlank);
  }
  opening_ = opening_ - 1;
  if (opening_ == panel::kOpeningLastColumn - 1) opening_ = panel::kOpeningFirstColumn;
}

void ActivityIndicators::stepClosing(TextConsole& console) {
  closing_ = closing_ + 1;
  console.moveTo(panel::kClosingRow, closing_ - 1);
  printLine(console, kBlankMarkBlank);
  if (closing_ == panel::kClosingLastColumn) {
    console.moveTo(panel::kClosingRow, panel::kClosingLastColumn);
    printLine(console, " ");
    closing_ = panel::kClosingFirstColumn - 1;
  }
}

}  // namespace tav49
