// The encoding a book's file declares in its own bytes, as both readers of
// markup (expat's and libxml2's natively, the browser's in the web build)
// look for it.
#pragma once

#include <string_view>

namespace quire::epub {

// Starts with a UTF-8 or UTF-16 byte order mark.
bool HasByteOrderMark(std::string_view bytes);
// The encoding the XML declaration names, or "".
std::string_view DeclaredInXml(std::string_view bytes);
// The encoding a meta element near the start names, or "".
std::string_view DeclaredInMeta(std::string_view bytes);
// ASCII letters compared without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace quire::epub
