// A shelf: a directory without a BOOK.CFG of its own whose sub-directories
// or ZIP archives hold books, or which holds EPUB books.
#pragma once

#include <string>
#include <vector>

namespace quire {

// What a path given on the command line holds.
enum class PathKind { Missing, Directory, Archive, TextFile };
// A regular file is an archive when it starts as a ZIP archive does or its
// name ends in .zip or .epub in any case.
PathKind KindOfPath(const std::string& path);

class ZipBook;

// Whether an archive is an EPUB book: no BOOK.CFG (which a book of this
// reader's own keeps, and wins), and a `mimetype` member that says
// application/epub+zip, or META-INF/container.xml, or a name that ends in
// .epub in any case.
bool IsEpubArchive(const ZipBook& archive);

struct ShelfBook {
  std::string path;  // the book's directory or archive
  bool archive = false;
  std::string title;  // its first title line, or its name when that is blank
  bool epub = false;  // an EPUB book (an archive too), whose title the shell reads
};

// The books directly inside `dir`, ordered by name without regard to case.
// Hidden entries are passed over.
std::vector<ShelfBook> FindShelfBooks(const std::string& dir);

}  // namespace quire
