// Names on disk: which workstation names the host accepts, and how a code page 437 name
// becomes the UTF-8 bytes of a file-system call.
#pragma once

#include <string>
#include <string_view>

namespace tav49 {

// A name the test directory and its files can have: not empty, no "/" (it stays in the
// current directory), no dot (the test files would get an extension), no control byte
// 00-1F or 7F (hard to remove on the server, and codes that act on the panel).
bool usableName(std::string_view cp437);

// Bytes below 80 hex as themselves, the others as the UTF-8 of their glyph.
std::string fileSystemName(std::string_view cp437);

// The name as a refusal's operation text shows it: its file-system name with the control
// bytes as "?", so that the cause line cannot drive the terminal or console.
std::string refusedNameShown(std::string_view cp437);

// a-z uppercased, the other bytes as they are: the name a test file is made under.
std::string upperCased(std::string_view cp437);

}  // namespace tav49
