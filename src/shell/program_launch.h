// Running a menu entry that names one of the book's programs (.EXE, .COM
// or .BAT).
#pragma once

#include <string_view>

namespace quire {

// The whole launch: screen cleared, opening sweep, the child run on the
// terminal in its normal mode, the failure box when it could not be started.
void LaunchProgram(std::string_view name);

}  // namespace quire
