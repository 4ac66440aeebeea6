// Names on Windows: which names Windows can take as a test directory or file, and a code
// page 437 name as a file-system call takes it.
#pragma once

#include <string>
#include <string_view>

namespace tav49 {

// A name that stays in the current directory and opens a file or directory, not a device:
// usable on every system (not empty, no dot, no slash, no control byte), none of
// < > : " \ | ? *, and not a device name (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, COM
// and LPT with a superscript digit), with or without blanks after it.
bool windowsAcceptsName(std::string_view cp437);

// The workstation name and every test file name made from it (the name with 1 to 15 after
// it) are accepted: "COM" itself is a fine directory, but its test file COM1 is a port.
bool windowsAcceptsWorkstationName(std::string_view cp437);

// A name as the file-system calls take it, in UTF-16, and as a failure names it, in UTF-8.
struct WindowsFileName {
  std::wstring wide;
  std::string shown;
};
// Every byte of the code page 437 name as its glyph.
WindowsFileName windowsFileName(std::string_view cp437);

}  // namespace tav49
