// The author's check of a book: what in a book directory or ZIP archive
// would not show or run as its author means it to, one finding a line,
// with nothing drawn on the terminal.
#pragma once

#include <string>
#include <vector>

namespace quire {

// The findings for the book at `path`: a directory holding BOOK.CFG or a
// ZIP archive of one. Each is one line without its line end, the menu
// entry's number first where there is one. For a shelf (a directory of
// books) the findings of each of its books, each after the book's name. False, with the reason in
// *error, when `path` is neither a directory nor a readable ZIP archive.
bool CheckBook(const std::string& path, std::vector<std::string>* findings, std::string* error);

}  // namespace quire
