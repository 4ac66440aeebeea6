#include "screen/activity_indicators.h"

#include "screen/panel_layout.h"

namespace tav49 {
namespace {

constexpr const char* kMark = "\xB0";

}  // namespace

void ActivityIndicators::stepOpening(TextConsole& console) {
  console.moveTo(panel::kOpeningRow, opening_);
  printLine(console, kMark);
  console.moveTo(panel::kOpeningRow, opening_ + 1);
  if (opening_ == panel::kOpeningLastColumn) {
    // The cycle ends: erase this mark and the one before it; the blank below then lands
    // on the empty margin of the box's bottom row.
    console.moveTo(panel::kOpeningRow, panel::kOpeningLastColumn);
    printLine(console, "  ");
  }
  printLine(console, " ");
  opening_ = opening_ - 1;
  if (opening_ == panel::kOpeningLastColumn - 1) opening_ = panel::kOpeningFirstColumn;
}

void ActivityIndicators::stepClosing(TextConsole& console) {
  closing_ = closing_ + 1;
  console.moveTo(panel::kClosingRow, closing_);
  console.printText(kMark);
  printLine(console, " ");
  console.moveTo(panel::kClosingRow, closing_ - 1);
  printLine(console, " ");
  if (closing_ == panel::kClosingLastColumn) {
    console.moveTo(panel::kClosingRow, panel::kClosingLastColumn);
    printLine(console, " ");
    closing_ = panel::kClosingFirstColumn - 1;
  }
}

}  // namespace tav49
