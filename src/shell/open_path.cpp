/*
 * Sorts a path into a directory, an archive or a text file, opens what it needs to, and then hands
 * the result to the matching run. PrepareReading fills a Reading and reports what it cannot open
 * through *error, before the screen is started; RunReading then chooses the run by its kind. The
 * Reading owns an opened archive or EPUB book, so it must stay alive for the whole run.
 */
#include "shell/open_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "book/book.h"
#include "book/config_file.h"
#include "shell/epub_book.h"
#include "shell/shelf_menu.h"
#include "shell/startup.h"
#include "shell/text_book.h"
#include "state/reading_state.h"
#include "text/chapter_source.h"
#include "text/text_file.h"

namespace quire {

namespace {

// "/books/old" gives "old"; a path without a slash comes back whole, and one ending in a slash
// gives an empty string.
std::string LastPiece(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<Reading> PrepareReading(const std::string& path, std::string* error) {
  Reading reading;
  reading.path = path;
  // Taken before the chdir below, while a relative path still counts from the caller's directory.
  reading.key = BookKeyOf(path.empty() ? "." : path);
  const PathKind kind = path.empty() ? PathKind::Directory : KindOfPath(path);
  switch (kind) {
    case PathKind::Missing: {
      // There, but no directory or file to read (a device, a pipe), or not there.
      struct stat st;
      // When this stat fails, its errno supplies the reason in the message.
      const bool there = ::stat(path.c_str(), &st) == 0;
      *error = "cannot open the book " + path + ": " +
               (there ? std::string("neither a directory nor a file") : std::strerror(errno));
      return std::nullopt;
    }
    case PathKind::Directory:
      if (!path.empty() && ::chdir(path.c_str()) != 0) {
        *error = "cannot open the book directory " + path + ": " + std::strerror(errno);
        return std::nullopt;
      }
      // A directory named on the command line without a BOOK.CFG of its
      // own may hold books; with neither, or with no directory named (the
      // current one is the book, as ever), the missing BOOK.CFG is reported.
      if (!path.empty() && ResolveBookPath(BookConfigName).empty()) {
        reading.shelf = ListShelf(reading.key, OpenZipShelfArchive);
        if (!reading.shelf.empty()) {
          reading.kind = Reading::Kind::Shelf;
          reading.shelf_name = LastPiece(reading.key);
        }
      }
      return reading;
    case PathKind::Archive:
      reading.kind = Reading::Kind::Archive;
      reading.archive = ZipBook::Open(path, error);
      if (!reading.archive) {
        *error = "cannot read the archive " + path + ": " + *error;
        return std::nullopt;
      }
      if (IsEpubArchive(*reading.archive)) {
        reading.kind = Reading::Kind::Epub;
        // The archive is handed over here, since the EPUB book goes on reading its members from
        // it.
        reading.epub = OpenEpubArchive(std::move(reading.archive), error);
        if (!reading.epub) {
          *error = "cannot read the book " + path + ": " + *error;
          return std::nullopt;
        }
      }
      return reading;
    case PathKind::TextFile:
      reading.kind = Reading::Kind::TextFile;
      // Opened only to learn whether it can be; the source is dropped at once and RunReading goes
      // by the path.
      if (!FileRangeSource::Open(path)) {
        *error = "cannot read the file " + path + ": " + std::strerror(errno);
        return std::nullopt;
      }
      return reading;
  }
  return std::nullopt;
}

void RunReading(const Reading& reading) {
  switch (reading.kind) {
    case Reading::Kind::Book:
      break;
    case Reading::Kind::Shelf:
      RunShelf(reading.shelf_name, reading.shelf);
    case Reading::Kind::Archive:
      // A borrowed pointer: the Reading keeps ownership while RunBook reads through it.
      ActiveBook = reading.archive.get();
      break;
    case Reading::Kind::Epub:
      RunEpub(*reading.epub, reading.path);
    case Reading::Kind::TextFile:
      RunText(reading.path);
  }
  RunBook();
}

}  // namespace quire
