#include "shell/epub_book.h"

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "epub/source_files.h"
#include "shell/chapter_menu.h"
#include "shell/dispatch.h"
#include "shell/epub_chapter.h"
#include "shell/resume.h"
#include "shell/startup.h"
#include "shell/text_book.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/preferences.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"

namespace quire {

namespace {

using epub::EpubBook;
using epub::NoSpineItem;

// The book being read, for the search that goes on through its chapters.
struct OpenEpub {
  const EpubBook* book = nullptr;
  std::string path;
  std::string name;  // the file's name
  std::string size;  // its size in bytes when opened, naming it with its path
  int viewed = 0;    // the entry being viewed, from 1
};
OpenEpub* BeingRead = nullptr;

// Sets BeingRead for as long as the book is read, however that ends.
class ReadingScope {
 public:
  explicit ReadingScope(OpenEpub* book) : before_(BeingRead) { BeingRead = book; }
  ~ReadingScope() { BeingRead = before_; }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;

 private:
  OpenEpub* before_;
};

constexpr std::string_view Ellipsis = "\xE2\x80\xA6";  // U+2026

// The book's text (UTF-8) cut to `width` cells with an ellipsis.
std::string Shown(const std::string& utf8, size_t width) { return CutToCells(utf8, width, Ellipsis); }

const std::vector<epub::ContentsEntry>& Entries(const OpenEpub& book) { return book.book->package().contents; }

// Spine item `spine`'s name in the book.
const std::string& ChapterPath(const OpenEpub& book, size_t spine) {
  const epub::Package& package = book.book->package();
  return package.manifest[package.spine[spine].manifest].path;
}

// The name the place and the bookmarks know entry `index`'s chapter by:
// the book's file name and size and the chapter's name in the book, so
// that entries into one chapter share its bookmarks.
std::string ChapterKey(const OpenEpub& book, size_t index) {
  const size_t spine = Entries(book)[index].spine_index;
  return book.name + " " + book.size + " " + (spine == NoSpineItem ? "-" : ChapterPath(book, spine));
}

// Whether entry `index` is the first to open its chapter: a search that
// goes on through the book reads each chapter once.
bool FirstIntoItsChapter(const OpenEpub& book, size_t index) {
  const std::vector<epub::ContentsEntry>& entries = Entries(book);
  for (size_t i = 0; i < index; ++i) {
    if (entries[i].spine_index == entries[index].spine_index) return false;
  }
  return true;
}

// For a search that goes on through the chapters: entry `entry` opened.
std::optional<std::string> OpenForSearch(int entry) {
  if (!BeingRead || entry < 1) return std::nullopt;
  const size_t index = static_cast<size_t>(entry) - 1;
  const size_t spine = Entries(*BeingRead)[index].spine_index;
  if (spine == NoSpineItem || !FirstIntoItsChapter(*BeingRead, index)) return std::nullopt;
  std::string error;
  if (!OpenEpubChapter(*BeingRead->book, spine, BeingRead->path, "", nullptr, &error)) return std::nullopt;
  BeingRead->viewed = entry;
  return ChapterKey(*BeingRead, index);
}

void KeepViewedPlace(int64_t top_line) {
  if (!BeingRead) return;
  const size_t index = static_cast<size_t>(BeingRead->viewed) - 1;
  RememberPlace(BeingRead->viewed, ChapterKey(*BeingRead, index), top_line);
}

// Entry `index` in the viewer until the reader leaves it; the entry viewed
// last (a search may have moved on) is left in book.viewed. An entry that
// names no chapter of the book opens nothing.
void ViewItem(OpenEpub& book, size_t index) {
  const epub::ContentsEntry& entry = Entries(book)[index];
  book.viewed = static_cast<int>(index) + 1;
  if (entry.spine_index == NoSpineItem) return;
  std::string error;
  const std::string& chapter = ChapterPath(book, entry.spine_index);
  int64_t place_line = 1;
  if (!OpenEpubChapter(*book.book, entry.spine_index, book.path, entry.fragment, &place_line, &error)) {
    OpenSound();
    ShowCannotReadFile(chapter, true);
    return;
  }
  ChapterView view;
  view.entry = book.viewed;
  view.entry_count = static_cast<int>(Entries(book).size()) + 1;
  // The page last read in this entry, else the place the entry names.
  const int64_t resumed = ResumeTopLine(book.viewed);
  view.open_at_top_line = resumed != 1 ? resumed : place_line;
  view.bookmark_chapter = ChapterKey(book, index);
  view.open_entry = OpenForSearch;
  BarPaper = StartScheme().bar_paper;
  BarInk = StartScheme().bar_ink;
  if (ViewEpubChapter(view, KeepViewedPlace)) {
    KeepViewedPlace(ViewedTopLine());
  } else {
    OpenSound();
    ShowCannotReadFile(chapter, true);
  }
}

// The box that refuses a book whose text is encrypted; waits for one key.
void ShowProtected(const std::string& name, const char* after) {
  ClearFullScreen();
  EmptyMessageLines();
  MessageLines[1].Assign("THIS BOOK IS PROTECTED AND CANNOT BE READ HERE.");
  SetMessageText(2, Shown("Its text is encrypted: " + name, TitleLineCells));
  MessageLines[3].Assign(after);
  MessageAndWait(1, -1);
  CloseSound();
  FlushInput();
}

std::string SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? std::to_string(st.st_size) : "0";
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// The title box's lines (UTF-8): the title (else `file_name`), the
// creators, then the publisher and the date while room is left; each cut
// to fit.
std::vector<std::string> TitleLines(const epub::Metadata& metadata, const std::string& file_name) {
  std::vector<std::string> lines{Shown(metadata.title.empty() ? file_name : metadata.title, TitleLineCells)};
  if (!metadata.creators.empty()) lines.push_back(Shown("by " + Joined(metadata.creators), TitleLineCells));
  for (const std::string* more : {&metadata.publisher, &metadata.date}) {
    if (!more->empty() && lines.size() < 3) lines.push_back(Shown(*more, TitleLineCells));
  }
  return lines;
}

// The label the menu shows for an entry, indented two spaces a level and
// cut to `width` cells with an ellipsis.
std::string LabelOf(const epub::ContentsEntry& entry, size_t width) {
  return Shown(std::string(2 * static_cast<size_t>(entry.depth), ' ') + entry.label, width);
}

}  // namespace

#ifndef __EMSCRIPTEN__
std::unique_ptr<EpubBook> OpenEpubArchive(std::unique_ptr<ZipBook> archive, std::string* error) {
  if (!archive) return nullptr;
  std::shared_ptr<const ZipBook> zip(std::move(archive));
  auto files = std::make_unique<epub::SourceFiles>([zip](std::string_view name) { return zip->OpenMember(name); });
  return EpubBook::Open(std::move(files), *error);
}
#endif

std::string EpubShelfTitle(const EpubBook* book, const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return TitleLines(book ? book->package().metadata : epub::Metadata{}, name).front();
}

void ReadEpub(const EpubBook& book, const std::string& path) {
  OpenEpub open;
  open.book = &book;
  open.path = path;
  open.name = path.substr(path.rfind('/') + 1);
  open.size = SizeOf(path);
  const ReadingScope scope(&open);
  // No configuration asks for sound: the cues play as for any text file,
  // only when the reader turned them on.
  SoundOn = Preferences.cues;
  OpenSound();
  if (book.package().text_encrypted) {
    ShowProtected(open.name, "Press any key.");
    return;
  }
  const std::vector<epub::ContentsEntry>& entries = book.package().contents;
  const std::vector<std::string> title = TitleLines(book.package().metadata, open.name);
  PagedMenu menu(entries.size(), "MORE CHAPTERS");
  const int resumed = ResumeAtStart(static_cast<int>(entries.size()),
                                    [&](int entry) { return ChapterKey(open, static_cast<size_t>(entry) - 1); });
  if (resumed != 0) menu.ShowItem(static_cast<size_t>(resumed) - 1);
  const auto write_title = [&] {
    EmptyMessageLines();
    for (size_t i = 0; i < title.size(); ++i) SetMessageText(static_cast<int>(i) + 1, title[i]);
  };
  const auto write_item = [&](size_t item, int line) {
    SetMessageText(line, LabelOf(entries[item], EntryCells(menu.page().entries())));
  };
  for (;;) {
    const std::optional<size_t> chosen = menu.Choose(write_title, write_item);
    if (!chosen) break;
    ViewItem(open, *chosen);
    menu.ShowItem(static_cast<size_t>(open.viewed) - 1);
    CurrentKey = NoKey;
  }
}

void RunEpub(const EpubBook& book, const std::string& path) {
  StartUp();
  ReadEpub(book, path);
  CloseSound();
  ShutDown();
}

}  // namespace quire
