// The shelf screen: a title box naming the directory and its number of
// books, and the menu of the books' first title lines. Enter opens a book;
// Esc in that book's menu comes back here; Esc here or QUIT ends the
// program.
#pragma once

#include <string>
#include <vector>

#include "book/shelf.h"

namespace quire {

// Start-up, the shelf until it is left, the closing sweep and ShutDown.
[[noreturn]] void RunShelf(const std::string& name, const std::vector<ShelfBook>& books);

}  // namespace quire
