// Coming back to a book where it was left: the menu bar on the chapter last
// read and that chapter opening on the page last shown. Only while the
// reader has resume on.
#pragma once

#include <cstdint>

namespace quire {

// At start, after the book is read: puts the menu bar on the chapter last
// read, when the book's menu still has it.
void ResumeAtStart();
// The top line of the page entry `entry` opens on: its remembered page
// when it is the chapter last read, else 1.
int64_t ResumeTopLine(int entry);
// After a chapter view: remembers the chapter and its page.
void RememberPlace(int entry, int64_t top_line);

}  // namespace quire
