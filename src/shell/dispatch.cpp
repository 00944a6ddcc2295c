#include "shell/dispatch.h"

#include <optional>
#include <string>

#include "book/book.h"
#include "book/config_file.h"
#include "book/line_feed_text.h"
#include "book/programs.h"
#include "console/backend.h"
#include "console/screen.h"
#include "shell/book_config.h"
#include "shell/copy_progress.h"
#include "shell/program_launch.h"
#include "shell/program_permission.h"
#include "shell/resume.h"
#include "shell/startup.h"
#include "text/chapter_source.h"
#include "text/text_file.h"
#include "toolkit/boxes.h"
#include "toolkit/fitted_menus.h"
#include "toolkit/input.h"
#include "toolkit/preferences.h"
#include "toolkit/screen_stack.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/line_window.h"
#include "viewer/page_place.h"
#include "viewer/viewer.h"

namespace quire {

int16_t ChapterIndex = 1;

namespace {

// ChapterFile on the text chapter a menu entry names: for the viewer, and
// for a search going on through the book.
bool OpenChapterFile(std::string_view name) { return OpenBookText(name, ChapterFile); }

// For a search that goes on through the book: ChapterFile on the text
// chapter of another entry, which becomes the entry viewed.
std::optional<std::string> OpenForBookSearch(int entry) {
  const std::string_view name = ChapterFiles[entry].view();
  if (name == BookConfigName || KindOfEntry(name) != EntryKind::Chapter || !OpenChapterFile(name)) {
    return std::nullopt;
  }
  ChapterIndex = static_cast<int16_t>(entry);
  MenuChoice = ChapterIndex;
  return ChapterFiles[entry].str();
}

// The view of a menu entry's chapter: on the page the reader left it at,
// its bookmarks kept under its file's name as the book gives it.
ChapterView ViewOfEntry(int entry) {
  ChapterView view;
  view.entry = entry;
  view.open_at_top_line = ResumeTopLine(entry);
  view.bookmark_chapter = ChapterFiles[entry].str();
  return view;
}

// The place of the book's entry being viewed.
void KeepEntryPlace(int64_t top_line) { RememberPlace(ChapterIndex, top_line); }

}  // namespace

bool ViewOpenChapter(const ChapterView& view, const std::function<void(int64_t top_line)>& keep_place) {
  ReserveLineBuffer();
  ShowWhileLoading = 1;
  const int16_t depth = ScreenDepth;
  bool whole = true;
  try {
    ViewChapter(view);
  } catch (const UnreadableText&) {
    ChapterFile.Close();
    while (ScreenDepth > depth) PopScreen();
    whole = false;
  } catch (const ProgramEnd&) {
    // Ended from inside the view (the break key, a signal, the terminal
    // gone): the page last shown is kept on the way out. Still on its way
    // to the page it reopens on, the chapter keeps that page.
    keep_place(ViewedTopLine());
    throw;
  }
  ReleaseLineBuffer();
  return whole;
}

void OpenChapter() {
  const std::string_view name = ChapterFiles[ChapterIndex].view();
  CurrentKey = NoKey;
  // The configuration's own name, in exactly this case, is no chapter: the
  // entry opens nothing and the menu comes back.
  if (name == BookConfigName) return;
  if (KindOfEntry(name) != EntryKind::Chapter) {
    if (!MayRunProgram(name)) return;
    // A book in an archive lends its programs a copy of its files on disk,
    // telling the reader how far a long copy has come.
    CopyProgressBox progress;
    const bool ran = WithBookFilesOnDisk(
        [&] {
          progress.Close();
          LaunchProgram(name);
        },
        progress.Meter());
    progress.Close();
    if (!ran) {
      ClearRegion();
      OpenSound();
      ShowCannotRead();
    }
    return;
  }
  if (!OpenChapterFile(name)) {
    OpenSound();
    ShowCannotRead();
    return;
  }
  ChapterView view = ViewOfEntry(ChapterIndex);
  view.entry_count = EntryCount;
  view.open_entry = OpenForBookSearch;
  // Asked to wrap, a book's chapter is read on the page that fits the
  // terminal, its long lines wrapped instead of cut.
  view.fits_terminal = Preferences.wrap || TerminalWantsFittedScreen();
  if (!ViewOpenChapter(view, KeepEntryPlace)) {
    OpenSound();
    ShowCannotRead();
    return;
  }
  RememberPlace(ChapterIndex, view.fits_terminal ? ViewedTopLine() : PageTopLine());
}

void ViewTextFile(const std::string& path) {
  std::unique_ptr<FileRangeSource> source = FileRangeSource::Open(path);
  if (!source) return;
  // A book of one chapter, the file's name its title and its entry, so that
  // a place kept for it and its bookmarks name it as any chapter's do.
  const std::string name = path.substr(path.rfind('/') + 1);
  for (BoundedString<76>& title : Titles) title.Clear();
  Titles[1].Assign(name);
  MenuEntries[1].Assign(name);
  ChapterFiles[1].Assign(name);
  MenuEntries[2].Assign("QUIT");
  ChapterFiles[2].Clear();
  EntryCount = 2;
  ChapterIndex = 1;
  ResumeAtStart();
  ChapterFile.Open(LineFeedText(std::move(source)), path);
  BarPaper = StartScheme().bar_paper;
  BarInk = StartScheme().bar_ink;
  // A book of one chapter: the view names no book for a search to go on
  // through.
  ChapterView view = ViewOfEntry(ChapterIndex);
  // Most text files people hold today are UTF-8 or Latin-1; unless the
  // reader says otherwise each is read as what its bytes show it to be.
  view.encoding = EncodingChoice::Auto;
  view.fits_terminal = true;
  if (ViewOpenChapter(view, KeepEntryPlace)) RememberPlace(ChapterIndex, ViewedTopLine());
}

void ShowCannotRead() { ShowCannotReadFile(ChapterFiles[ChapterIndex].str()); }

void ShowCannotReadFile(const std::string& name, bool utf8) {
  // A chapter found damaged on the fitted page left the menu's screen.
  FitMenuScreen();
  ClearFullScreen();
  if (utf8) {
    SetMessageText(1, "CANNOT READ FILE: " + name);
  } else {
    MessageLines[1].Assign("CANNOT READ FILE: " + name);
  }
  MessageLines[2].Assign("Perhaps it is missing or misplaced.");
  MessageLines[3].Assign("Press any key to return to menu.");
  MessageAndWait(1, -1);
  CloseSound();
  FlushInput();
}

}  // namespace quire
