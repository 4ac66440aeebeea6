/*
 * Each function clears the console and then writes its text at set rows and columns, so it needs
 * nothing from the screen before it. The release digits are printed as pieces of their own, so one
 * constant serves every screen that names the program.
 */
#include "screen/end_screens.h"

namespace tav49 {
void showSyntaxScreen(TextConsole& console) {
  console.clearScreen();
  console.moveTo(2, 8);
  console.printText(" Syntax is : Tav");
  console.printText(kReleaseDigits);
  console.printText(" filename Eg : Tav");
  console.printText(kReleaseDigits);
  console.printText(" Test");
  // Nothing is printed after this: the cursor is left at row 23, well below the text on row 2.
  console.moveTo(23, 1);
}

void showNameTooLongScreen(TextConsole& console) {
  console.clearScreen();
  console.moveTo(1, 22);
  printLine(console, "Sorry I have a problem !!");
  console.moveTo(3, 5);
  printLine(console, " Your output file must be a maximum of 6 characters long");
  console.moveTo(4, 21);
  printLine(console, " DO NOT INCLUDE EXTENTIONS");
}

void showTrapScreen(TextConsole& console, std::string_view directoryName) {
  console.clearScreen();
  console.moveTo(1, 24);
  printLine(console, "I have a problem !!");
  // The sentence is 77 characters long, so it starts at the left edge and ends in column 77.
  console.moveTo(3, 1);
  printLine(console,
            "Please make sure that your output file name is a VALID dos non reserved word.");
  console.moveTo(4, 1);
  console.printText(kCommandStem);
  console.printText(kReleaseDigits);
  console.printText(" is trying to create a subdirectory called ");
  printLine(console, directoryName);
  // No moveTo comes first: this sentence starts wherever printLine left the cursor after the
  // directory name.
  console.printText("The error could also be that ");
  console.printText(directoryName);
  console.printText(" already exists, if so please remove it");
}

void showFarewellScreen(TextConsole& console) {
  console.clearScreen();
  console.moveTo(2, 17);
  console.printText("Thank you for using Tav");
  printLine(console, kReleaseDigits);
}

}  // namespace tav49
