// The viewer's status row (row 25): the blinking loading message while the
// window is filled or slid, the key help at all other times. Both leave the
// console as the page drawing expects it: region rows 1..24 in the text
// colours, cursor hidden.
// Internal to viewer/: no other folder includes it.
#pragma once

#include <string_view>

namespace quire {

// 22 blanks put the loading message at column 23.
inline constexpr std::string_view LoadingText = "                      Loading file, please wait one moment";
// The two backspaces pull the full stop back to column 24, one blank after
// "print"; they erase nothing.
inline constexpr std::string_view KeyHelpText =
    "   Press [P] for print   \b\b. Press [F1] for Help & Options. [Esc] to Quit. ";
static_assert(LoadingText.size() == 58 && KeyHelpText.size() == 75);

void ShowLoadingLine();
void ShowStatusLine();

}  // namespace quire
