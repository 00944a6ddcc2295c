// The author's look over an EPUB book: what the reader's title box and
// chapter menu will show, and what in the book will not show as its author
// means it to, each a line, with nothing drawn on the terminal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "book/zip_book.h"

namespace quire {

// True when `path` is a ZIP archive that opens as an EPUB book.
bool IsEpubBook(const std::string& path);

struct EpubCheck {
  // The title lines ("title: ...", "creator: ...", "publisher: ...",
  // "date: ..."), where the contents come from, and each contents entry
  // with its depth and the chapter it opens.
  std::vector<std::string> listing;
  // What is wrong: an entry that opens nothing or names a place its chapter
  // lacks, a chapter that cannot be read or is malformed (every chapter is
  // read), encrypted text, the package's own problems.
  std::vector<std::string> problems;
};

// Every line made safe to print. False, with the reason in *error, when
// the archive did not open (null, its reason already in *error) or the
// book's container or package cannot be read.
bool CheckEpub(std::unique_ptr<ZipBook> archive, EpubCheck* check, std::string* error);

}  // namespace quire
