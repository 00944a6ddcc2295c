// Running a menu entry that names a program (.EXE, .COM or .BAT).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quire {

// The first file that the name stands for: in the current directory, then in
// each directory of PATH, matched without regard to case; directories never
// match. Empty when there is none.
std::string FindProgram(std::string_view name, const char* path_variable);

// How a found program is started: the argument vector to spawn, or empty
// when it cannot be started on this system.
std::vector<std::string> LaunchCommand(const std::string& found, std::string_view name);

// The whole launch: screen cleared, opening sweep, the child run on the
// terminal in its normal mode, the failure box when it could not be started.
void LaunchProgram(std::string_view name);

}  // namespace quire
