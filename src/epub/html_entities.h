// HTML's named character references, for chapters that use them without
// declaring them (XHTML often does: &nbsp;, &mdash;, &eacute;, ...).
#pragma once

#include <optional>
#include <string_view>

namespace quire::epub {

// The UTF-8 text that &NAME; stands for (NAME without & and ;, in its own
// case), or nothing when HTML has no such name.
std::optional<std::string_view> HtmlEntity(std::string_view name);

}  // namespace quire::epub
