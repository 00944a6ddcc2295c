#include "shell/shelf_menu.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "book/book.h"
#include "book/config_file.h"
#include "console/backend.h"
#include "epub/source_files.h"
#include "shell/chapter_menu.h"
#include "shell/dispatch.h"
#include "shell/epub_book.h"
#include "shell/startup.h"
#include "state/reading_state.h"
#include "text/text_file.h"
#include "toolkit/boxes.h"
#include "toolkit/menus.h"
#include "toolkit/screen_stack.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"

namespace quire {

namespace {

std::string BooksText(size_t count) { return std::to_string(count) + (count == 1 ? " book" : " books"); }

// Whether the book's BOOK.CFG opens and reads to its end undamaged.
bool ConfigReads() {
  TextFile config;
  if (!OpenBookText(BookConfigName, config)) return false;
  try {
    config.SkipLines(~uint64_t{0});
    return true;
  } catch (const UnreadableText&) {
    return false;
  }
}

// The EPUB book in an archive of the shelf; null when it cannot be read.
std::unique_ptr<epub::EpubBook> OpenShelfEpub(std::shared_ptr<const ShelfArchive> archive) {
  if (!archive) return nullptr;
  std::string error;
  auto files = std::make_unique<epub::SourceFiles>(
      [archive = std::move(archive)](std::string_view name) { return archive->OpenMember(name); });
  return epub::EpubBook::Open(std::move(files), error);
}

// An EPUB book of the shelf until Esc in its menu; the reader is told when
// it is gone or spoilt since the shelf was read.
void ReadShelfEpub(const ShelfBook& book, const ShelfArchiveOpener& open) {
  const std::unique_ptr<epub::EpubBook> epub = OpenShelfEpub(open(book.path));
  if (!epub) {
    OpenSound();
    ShowCannotReadFile(book.path.substr(book.path.rfind('/') + 1));
    return;
  }
  const std::string shelf_key = BookKey;
  BookKey = BookKeyOf(book.path);
  MenuChoice = 1;
  CurrentKey = NoKey;
  // Its menu and chapters fit the terminal, as when it is opened by itself;
  // the shelf is the book's 80 x 25 again.
  ActiveBackend->FitScreens(true);
  ReadEpub(*epub, book.path);
  ActiveBackend->FitScreens(false);
  BookKey = shelf_key;
}

// Reads one book of the shelf as if it had been opened by itself, then puts
// back what the shelf had: the current directory, the sound switch.
void ReadShelfBook(const ShelfBook& book, const ShelfArchiveOpener& open) {
  if (book.epub) {
    const bool sound = SoundOn;
    ReadShelfEpub(book, open);
    SoundOn = sound;
    CurrentKey = NoKey;
    return;
  }
  const int shelf_dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::unique_ptr<ShelfArchive> archive;
  bool opened = false;
  if (book.archive) {
    archive = open(book.path);
    opened = archive != nullptr;
    ActiveBook = archive.get();
  } else {
    opened = ::chdir(book.path.c_str()) == 0;
  }
  // Gone or spoilt since the shelf was read: the reader is told, and the
  // shelf comes back.
  opened = opened && ConfigReads();
  const bool sound = SoundOn;
  if (opened) {
    const std::string shelf_key = BookKey;
    BookKey = BookKeyOf(book.path);
    MenuChoice = 1;
    CurrentKey = NoKey;
    ReadBook();
    BookKey = shelf_key;
  } else {
    OpenSound();
    ShowCannotReadFile(book.path.substr(book.path.rfind('/') + 1));
  }
  ActiveBook = nullptr;
  if (shelf_dir >= 0) {
    if (::fchdir(shelf_dir) != 0) {
      // The shelf's directory is gone; its books are opened by full path.
    }
    ::close(shelf_dir);
  }
  SoundOn = sound;
  CurrentKey = NoKey;
}

}  // namespace

std::vector<ShelfBook> ListShelf(const std::string& key, const ShelfArchiveOpener& open) {
  std::vector<ShelfBook> books = FindShelfBooks(".", open);
  for (ShelfBook& book : books) {
    book.path = key + book.path.substr(1);
    if (book.epub) book.title = EpubShelfTitle(OpenShelfEpub(open(book.path)).get(), book.path);
  }
  return books;
}

void RunShelf(const std::string& name, const std::vector<ShelfBook>& books, const ShelfArchiveOpener& open) {
  StartUp();
  OpenSound();
  PagedMenu menu(books.size(), "MORE BOOKS");
  for (;;) {
    const std::optional<size_t> chosen = menu.Choose(
        [&] {
          MessageLines[1].Assign(name);
          MessageLines[2].Assign(BooksText(books.size()));
        },
        [&](size_t item, int line) {
          // An EPUB book's title is its own text; a book's, its BOOK.CFG's bytes.
          if (books[item].epub) {
            SetMessageText(line, books[item].title);
          } else {
            MessageLines[line].Assign(books[item].title);
          }
        });
    if (!chosen) break;
    ReadShelfBook(books[*chosen], open);
  }
  CloseSound();
  ShutDown();
}

#ifndef __EMSCRIPTEN__
void RunShelf(const std::string& name, const std::vector<ShelfBook>& books) {
  RunShelf(name, books, OpenZipShelfArchive);
}
#endif

}  // namespace quire
