// The command tail: the arguments joined by blanks, leading blanks removed, in code page
// 437. Characters code page 437 lacks, and bytes that are not UTF-8, become "?" and make
// the tail unusable as a name.
#pragma once

#include <string>

namespace tav49 {

struct CommandTail {
  std::string text;
  bool valid = true;
};

CommandTail readCommandTail(int argc, const char* const* argv);

}  // namespace tav49
