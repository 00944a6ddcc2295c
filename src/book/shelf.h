// A shelf: a directory without a BOOK.CFG of its own whose sub-directories
// or ZIP archives hold books, or which holds EPUB books.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "book/book.h"
#include "text/chapter_source.h"

namespace quire {

// What a path given on the command line holds.
enum class PathKind { Missing, Directory, Archive, TextFile };
// A regular file is an archive when it starts as a ZIP archive does or its
// name ends in .zip or .epub in any case.
PathKind KindOfPath(const std::string& path);

// An archive on a shelf: its members by the names a book gives them
// (relative to the folder that holds its BOOK.CFG, without regard to
// case), for the listing and for reading the book chosen. Natively the
// archive is read in place; the web page, which has no ZIP reader in the
// program, reads the members for it.
class ShelfArchive : public Book {
 public:
  virtual const std::string& path() const = 0;
  virtual bool Has(std::string_view name) const = 0;
  // A reader over a member; null when there is none or it cannot be read.
  virtual std::unique_ptr<ChapterSource> OpenMember(std::string_view name) const = 0;

  bool OpenText(std::string_view name, TextFile& file) const final;
};

// Opens the archive at a path; null when it is no archive that can be read.
using ShelfArchiveOpener = std::function<std::unique_ptr<ShelfArchive>(const std::string& path)>;

// Whether an archive is an EPUB book: no BOOK.CFG (which a book of this
// reader's own keeps, and wins), and a `mimetype` member that says
// application/epub+zip, or META-INF/container.xml, or a name that ends in
// .epub in any case.
bool IsEpubArchive(const ShelfArchive& archive);

struct ShelfBook {
  std::string path;  // the book's directory or archive
  bool archive = false;
  std::string title;  // its first title line, or its name when that is blank
  bool epub = false;  // an EPUB book (an archive too), whose title the shell reads
};

// The books directly inside `dir`, ordered by name without regard to case,
// its archives read through `open`. Hidden entries are passed over.
std::vector<ShelfBook> FindShelfBooks(const std::string& dir, const ShelfArchiveOpener& open);

#ifndef __EMSCRIPTEN__
class ZipBook;

bool IsEpubArchive(const ZipBook& archive);
// An archive on a shelf read in place by the ZIP reader.
std::unique_ptr<ShelfArchive> OpenZipShelfArchive(const std::string& path);
// The books inside `dir`, its archives read by the ZIP reader.
std::vector<ShelfBook> FindShelfBooks(const std::string& dir);
#endif

}  // namespace quire
