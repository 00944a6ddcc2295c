// The walk over PATH's directories, and whether a program is installed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quire {

// Asks `look` about each directory of a PATH value in order ("." for an
// empty entry) and returns its first non-empty answer; empty when none
// gives one or the value is null.
std::string SearchPath(const char* path_variable, const std::function<std::string(const std::string& dir)>& look);

// Whether an executable file of that name is in one of PATH's directories.
bool OnPath(std::string_view program);

}  // namespace quire
