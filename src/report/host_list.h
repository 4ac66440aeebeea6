// Host lists in the form pdsh and clush take: names separated by commas, each with at most
// a few bracketed ranges ("ws[1-40]", "ws[1-3,7],db1", "r[1-2]n[01-04]"). A range keeps the
// width of a first number written with leading zeros ("ws[01-10]": ws01 .. ws10).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tav49 {

// The names, in the order written, each once. A list that is not of this form throws
// Failure(EINVAL) naming what is wrong.
std::vector<std::string> expandHostList(std::string_view list);

}  // namespace tav49
