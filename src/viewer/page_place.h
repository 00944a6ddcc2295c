// Where the page stands in the chapter, as a file line, and the walk that
// brings a freshly loaded window to such a place: for coming back to a
// page read before, or to a bookmark.
#pragma once

#include <cstdint>

namespace quire {

// The file line (1-based) of a window slot.
int64_t SlotFileLine(int slot);
// The file line at the top of the page shown.
int64_t PageTopLine();
// From a window loaded from the start: moves the page on until the file
// line `top` is at its top or the chapter ends; the window comes out as
// the reader would leave it by walking there with the Down key.
void WalkToPage(int64_t top);

// The file line at the top of the page last drawn: the reader's place
// while a box, the search or a walk covers or moves the page.
extern int64_t ShownTopLine;

}  // namespace quire
