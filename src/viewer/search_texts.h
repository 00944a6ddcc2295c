// What the searches say. Internal to viewer/: no other folder includes it.
#pragma once

#include <string_view>

namespace quire {

inline constexpr std::string_view SearchQuestion = "          What are you looking for?          ";
// For a screen too narrow for the question's box.
inline constexpr std::string_view NarrowSearchQuestion = " What are you looking for? ";
inline constexpr std::string_view NothingFoundText =
    "     Nothing found.                               Press any key to continue.";
inline constexpr std::string_view HitPromptText =
    "        Press [Enter] to continue search. Press any other key to cancel.";

}  // namespace quire
