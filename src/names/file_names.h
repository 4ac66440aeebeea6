// Names on disk: which workstation names the host accepts, and how a code page 437 name
// becomes the UTF-8 bytes of a file-system call.
#pragma once

#include <string>
#include <string_view>

#include "names/command_tail.h"

namespace tav49 {

// A name the test directory and its files can have: not empty, no "/" (it stays in the
// current directory), no dot (the test files would get an extension), no control byte
// 00-1F or 7F (hard to remove on the server, and codes that act on the panel).
bool usableName(std::string_view cp437);

// Bytes below 80 hex as themselves, the others as the UTF-8 of their glyph.
std::string fileSystemName(std::string_view cp437);

// Whether the host accepts a name its system takes (systemTakes): not the command tail's
// own text when the tail held a character code page 437 lacks.
bool acceptedName(bool systemTakes, std::string_view cp437, const CommandTail& tail);

// The host's check before a call on a name: unless acceptedName, throws Failure(number,
// "invalid name") with number the system's own (EINVAL, ERROR_INVALID_NAME) and the
// operation followed by the name, its control bytes shown as "?" so that the cause line
// cannot drive the terminal or console.
void refuseUnacceptedName(bool systemTakes, std::string_view cp437, const CommandTail& tail,
                          int number, std::string_view operation);

// a-z uppercased, the other bytes as they are: the name a test file is made under.
std::string upperCased(std::string_view cp437);

}  // namespace tav49
