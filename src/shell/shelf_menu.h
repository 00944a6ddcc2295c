// The shelf screen: a title box naming the directory and its number of
// books, and the menu of the books' first title lines. Enter opens a book;
// Esc in that book's menu comes back here; Esc here or QUIT ends the
// program.
#pragma once

#include <string>
#include <vector>

#include "book/shelf.h"

namespace quire {

// The books of the shelf that is the current directory, whose full path is
// `key`: each by its full path, an EPUB book by its title. Empty when it
// holds none.
std::vector<ShelfBook> ListShelf(const std::string& key, const ShelfArchiveOpener& open);

// Start-up, the shelf until it is left, the closing sweep and ShutDown; a
// book in an archive is read through `open`.
[[noreturn]] void RunShelf(const std::string& name, const std::vector<ShelfBook>& books,
                           const ShelfArchiveOpener& open);

#ifndef __EMSCRIPTEN__
// The shelf with its archives read by the ZIP reader.
[[noreturn]] void RunShelf(const std::string& name, const std::vector<ShelfBook>& books);
#endif

}  // namespace quire
