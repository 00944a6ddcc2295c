// Internal to epub/: no other folder includes it.
//
// A chapter's bytes turned into text and let go of as soon as they are
// parsed, so that the bytes and the lines written from them are never held
// at once: what a book's chapter costs at its peak.
#pragma once

#include <string>
#include <string_view>

#include "epub/epub.h"

namespace quire::epub {

ChapterText ChapterToText(std::string&& bytes, size_t width, std::string_view path);

}  // namespace quire::epub
