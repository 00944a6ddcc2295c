// The program entry in a web page: the page has put the book into the
// in-memory file system and passes its path, a book's directory (or the
// folder an EPUB book was unpacked into), a shelf (a folder of books, its
// archives as they are, which the page reads for the program) or a text
// file, then the settings the reader turned on in the page; the rest is the
// same shell as everywhere.
//
//   quire PATH [--resume] [--bookmarks] [--state DIR]
//
// The reading state (the place each book was left, its bookmarks) is kept
// in DIR, which the page fills from the browser's storage before the
// start and keeps after each change.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "book/config_file.h"
#include "console/backend.h"
#include "console/web/web_backend.h"
#include "console/web/web_host.h"
#include "console/web/web_speaker.h"
#include "epub/directory_files.h"
#include "shell/epub_book.h"
#include "shell/page_archive.h"
#include "shell/shelf_menu.h"
#include "shell/startup.h"
#include "shell/text_book.h"
#include "state/reading_state.h"
#include "toolkit/preferences.h"

namespace {

struct WebRun {
  std::string path;
  bool text_file = false;
  bool epub = false;                    // a folder the page unpacked an EPUB book into
  std::vector<quire::ShelfBook> shelf;  // the books of a folder without a BOOK.CFG of its own
  std::string state_directory;
};

// The path and the settings, or false with the reason said.
bool ReadArguments(int argc, char** argv, WebRun* run) {
  if (argc < 2) {
    std::fprintf(stderr, "quire: no book was given\n");
    return false;
  }
  run->path = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--resume") {
      quire::Preferences.resume = true;
    } else if (arg == "--bookmarks") {
      quire::Preferences.bookmarks = true;
    } else if (arg == "--state" && i + 1 < argc) {
      run->state_directory = argv[++i];
    } else {
      std::fprintf(stderr, "quire: unknown argument %s\n", arg.c_str());
      return false;
    }
  }
  struct stat st;
  if (::stat(run->path.c_str(), &st) != 0) {
    std::fprintf(stderr, "quire: cannot open the book %s: %s\n", run->path.c_str(), std::strerror(errno));
    return false;
  }
  run->text_file = S_ISREG(st.st_mode);
  if (!run->text_file && ::chdir(run->path.c_str()) != 0) {
    std::fprintf(stderr, "quire: cannot open the book directory %s: %s\n", run->path.c_str(), std::strerror(errno));
    return false;
  }
  if (run->text_file) return true;
  const bool config = !quire::ResolveBookPath(quire::BookConfigName).empty();
  run->epub = !config && ::access("META-INF/container.xml", F_OK) == 0;
  if (!config && !run->epub) run->shelf = quire::ListShelf(quire::BookKeyOf(run->path), quire::OpenPageArchive);
  return true;
}

// The reading state, when a setting keeps one.
std::unique_ptr<quire::StateStore> OpenState(const WebRun& run) {
  if (!(quire::Preferences.resume || quire::Preferences.bookmarks) || run.state_directory.empty()) return nullptr;
  auto state = std::make_unique<quire::StateStore>(run.state_directory);
  std::string warning;
  state->Load(&warning);
  if (!warning.empty()) std::fprintf(stderr, "quire: %s\n", warning.c_str());
  quire::BookKey = quire::BookKeyOf(run.path);
  quire::ReadingState = state.get();
  return state;
}

}  // namespace

int main(int argc, char** argv) {
  WebRun run;
  if (!ReadArguments(argc, argv, &run)) {
    quire::web::HostEnded(2);
    return 2;
  }
  std::unique_ptr<quire::epub::EpubBook> epub;
  if (run.epub) {
    std::string error;
    epub = quire::epub::EpubBook::Open(std::make_unique<quire::epub::DirectoryFiles>(run.path), error);
    if (!epub) {
      // Named as the reader named it: the folder is the page's.
      const std::string name = run.path.substr(run.path.rfind('/') + 1);
      std::fprintf(stderr, "quire: cannot read the book %s: %s\n", name.c_str(), error.c_str());
      quire::web::HostEnded(2);
      return 2;
    }
  }
  // The page reads the screen where the program's hidden cursor rests: the
  // bar's entry of a menu for a tap, what a screen reader is told.
  quire::Preferences.cursor_follow = true;
  const std::unique_ptr<quire::StateStore> state = OpenState(run);
  // A text file's and an EPUB book's views fit the page's grid; a BOOK.CFG
  // book keeps its 80 x 25.
  quire::WebBackend backend(run.text_file || run.epub);
  quire::WebSpeaker speaker;
  quire::ActiveBackend = &backend;
  quire::ActiveSpeaker = &speaker;

  int exit_code = 0;
  std::string internal_error;
  std::function<void()> reading = quire::RunBook;
  if (run.text_file) reading = [&run] { quire::RunText(run.path); };
  if (epub) reading = [&run, &epub] { quire::RunEpub(*epub, run.path); };
  if (!run.shelf.empty()) {
    reading = [&run] {
      const std::string key = quire::BookKeyOf(run.path);
      quire::RunShelf(key.substr(key.rfind('/') + 1), run.shelf, quire::OpenPageArchive);
    };
  }
  if (!quire::RunBookToEnd(&exit_code, &internal_error, reading)) {
    std::fprintf(stderr, "quire: internal error: %s\n", internal_error.c_str());
    exit_code = 70;
  }
  if (!quire::StateProblem.empty()) std::fprintf(stderr, "quire: %s\n", quire::StateProblem.c_str());
  quire::ReadingState = nullptr;
  speaker.ToneStop();
  quire::ActiveBackend = nullptr;
  quire::ActiveSpeaker = nullptr;
  quire::web::HostEnded(exit_code);
  return exit_code;
}
