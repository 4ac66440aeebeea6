#include "screen/activity_indicators.h"

namespace tav49 {
namespace {

constexpr const char* kMark = "\xB0";

}  // namespace

void ActivityIndicators::stepOpening(TextConsole& console) {
  console.moveTo(20, opening_);
  printLine(console, kMark);
  console.moveTo(20, opening_ + 1);
  if (opening_ == 23) {
    // The cycle ends: erase this mark and the one before it; the blank below then lands
    // on the empty margin of row 21.
    console.moveTo(20, 23);
    printLine(console, "  ");
  }
  printLine(console, " ");
  opening_ = opening_ - 1;
  if (opening_ == 22) opening_ = 45;
}

void ActivityIndicators::stepClosing(TextConsole& console) {
  closing_ = closing_ + 1;
  console.moveTo(23, closing_);
  console.printText(kMark);
  printLine(console, " ");
  console.moveTo(23, closing_ - 1);
  printLine(console, " ");
  if (closing_ == 45) {
    console.moveTo(23, 45);
    printLine(console, " ");
    closing_ = 23;
  }
}

}  // namespace tav49
