// Coming back to a book where it was left: the menu bar on the chapter last
// read and that chapter opening on the page last shown. Only while the
// reader has resume on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quire {

// The name a place and the bookmarks know a menu entry's chapter by.
using ChapterNameOf = std::function<std::string(int entry)>;

// At start, after the book is read: puts the menu bar on the chapter last
// read, when the book's menu still has it.
void ResumeAtStart();
// The same for a menu of `chapters` entries from 1, named by `name_of`:
// the entry last read, or 0 when there is none (and the bar stays).
int ResumeAtStart(int chapters, const ChapterNameOf& name_of);
// The top line of the page entry `entry` opens on: its remembered page
// when it is the chapter last read, else 1.
int64_t ResumeTopLine(int entry);
// After a chapter view: remembers the chapter and its page.
void RememberPlace(int entry, int64_t top_line);
// The same for an entry whose chapter is named by `chapter`.
void RememberPlace(int entry, const std::string& chapter, int64_t top_line);

}  // namespace quire
