// Whether a program is installed: an executable file of that name in one of
// PATH's directories.
#pragma once

#include <string_view>

namespace quire {

bool OnPath(std::string_view program);

}  // namespace quire
