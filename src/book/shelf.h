// A shelf: a directory without a BOOK.CFG of its own whose sub-directories
// or ZIP archives hold books.
#pragma once

#include <string>
#include <vector>

namespace quire {

// What a path given on the command line holds.
enum class PathKind { Missing, Directory, Archive, TextFile };
// A regular file is an archive when it starts as a ZIP archive does or its
// name ends in .zip in any case.
PathKind KindOfPath(const std::string& path);

struct ShelfBook {
  std::string path;  // the book's directory or archive
  bool archive = false;
  std::string title;  // its first title line, or its name when that is blank
};

// The books directly inside `dir`, ordered by name without regard to case.
// Hidden entries are passed over.
std::vector<ShelfBook> FindShelfBooks(const std::string& dir);

}  // namespace quire
