// Names on disk: which workstation names the host accepts, and how a code page 437 name
// becomes the UTF-8 bytes of a file-system call.
#pragma once

#include <string>
#include <string_view>

namespace tav49 {

// A name that stays inside the current directory: no "/", not "." or "..", not empty.
bool staysInCurrentDirectory(std::string_view name);

// Bytes below 80 hex as themselves, the others as the UTF-8 of their glyph.
std::string hostName(std::string_view cp437);

}  // namespace tav49
