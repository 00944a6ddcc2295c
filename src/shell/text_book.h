// A single text file whose chapters are found from its headings, read as a
// book: a title box over its chapter menu, each chapter a byte range of the
// one file, and the distributor's frame (when it has one) as the menu's
// last entry, "About this file".
#pragma once

#include <string>
#include <string_view>

#include "contents/contents.h"

namespace quire {

// The widest line a one-column menu or the title box draws whole on 80
// columns: its frame and margins take the other five.
constexpr size_t TitleLineCells = 75;

// The room an entry has in a menu of `entries` entries: one column gives
// it the whole width, two or three columns a share of it.
size_t EntryCells(int entries);

// Shown cells (a byte a cell) longer than `width` cut and ended by
// `ellipsis`, itself shown cells, so that they fit.
std::string CutToFit(std::string shown, size_t width, std::string_view ellipsis = "...");

// The name the place and the bookmarks know chapter `index` by (the About
// entry when index is the number of entries): the file's name and the
// heading's line.
std::string TextChapterKey(const std::string& file_name, const Contents& contents, size_t index);

// Start-up, the menu until Esc or QUIT, the closing sweep and ShutDown.
[[noreturn]] void RunTextBook(const std::string& path, const Contents& contents);

// A text file as a book when it holds one and contents are on, else
// straight in the viewer as a book of one chapter.
[[noreturn]] void RunText(const std::string& path);

}  // namespace quire
