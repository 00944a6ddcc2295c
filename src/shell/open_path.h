// What `quire PATH` opens, decided by what PATH holds: a book directory, a
// shelf of books, a book in a ZIP archive, an EPUB book, or a single text
// file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book/shelf.h"
#include "book/zip_book.h"
#include "epub/epub.h"

namespace quire {

struct Reading {
  enum class Kind { Book, Shelf, Archive, Epub, TextFile };
  Kind kind = Kind::Book;
  std::string path;                      // as given; "" for the current directory
  std::string key;                       // the book's full path, naming it in the reading state
  std::unique_ptr<ZipBook> archive;      // Kind::Archive
  std::unique_ptr<epub::EpubBook> epub;  // Kind::Epub, which holds its archive
  std::string shelf_name;                // Kind::Shelf: the directory's name
  std::vector<ShelfBook> shelf;          // Kind::Shelf
};

// Looks at PATH ("" for the current directory) and changes into it when it
// is a directory, as a book is read from its directory. Nothing, with a
// one-line reason, when there is nothing there to read.
std::optional<Reading> PrepareReading(const std::string& path, std::string* error);

// Start-up and the whole run of what was prepared. Never returns normally.
[[noreturn]] void RunReading(const Reading& reading);

}  // namespace quire
