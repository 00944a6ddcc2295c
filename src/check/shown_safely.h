// Text from a book made safe to print on a terminal: a file name, an
// entry's text or a member's name may hold bytes that a terminal takes as
// commands (retitling the window, clearing the screen).
// Internal to check/: no other folder includes it.
#pragma once

#include <string>
#include <string_view>

namespace quire {

// The text with each control shown as visible characters: bytes 0..31 and
// 127 as ^@..^_ and ^?, the two bytes of a C1 control (U+0080..U+009F) and
// every byte that is not part of well-formed UTF-8 as \xNN. The rest,
// printable ASCII and UTF-8 characters, is kept as it is.
std::string ShownSafely(std::string_view text);

}  // namespace quire
