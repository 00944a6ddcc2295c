#include "shell/dispatch.h"

#include <string>

#include "console/screen.h"
#include "console/text_file.h"
#include "shell/book_config.h"
#include "shell/program_launch.h"
#include "shell/resume.h"
#include "shell/startup.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/bookmarks.h"
#include "viewer/line_window.h"
#include "viewer/page_place.h"
#include "viewer/search.h"
#include "viewer/viewer.h"

namespace quire {

int16_t ChapterIndex = 1;

namespace {

// ChapterFile on the text chapter a menu entry names: for the viewer, and
// for a search going on through the book.
bool OpenChapterFile(std::string_view name) { return ChapterFile.Open(name); }

// For a search that goes on through the book: ChapterFile on the text
// chapter of another entry, which becomes the entry viewed.
bool OpenForBookSearch(int entry) {
  const std::string_view name = ChapterFiles[entry].view();
  if (name == "book.cfg" || KindOfEntry(name) != EntryKind::Chapter || !OpenChapterFile(name)) return false;
  ChapterIndex = static_cast<int16_t>(entry);
  MenuChoice = ChapterIndex;
  BookmarkChapter = ChapterFiles[entry].str();
  return true;
}

}  // namespace

void OpenChapter() {
  const std::string_view name = ChapterFiles[ChapterIndex].view();
  CurrentKey = NoKey;
  // The configuration's own name, in exactly this case, is no chapter: the
  // entry opens nothing and the menu comes back.
  if (name == "book.cfg") return;
  if (KindOfEntry(name) != EntryKind::Chapter) {
    LaunchProgram(name);
    return;
  }
  if (!OpenChapterFile(name)) {
    OpenSound();
    ShowCannotRead();
    return;
  }
  ReserveLineBuffer();
  ShowWhileLoading = 1;
  OpenAtTopLine = ResumeTopLine(ChapterIndex);
  BookmarkChapter = ChapterFiles[ChapterIndex].str();
  BookEntryCount = EntryCount;
  ViewedEntry = ChapterIndex;
  OpenBookEntry = OpenForBookSearch;
  ViewChapter();
  RememberPlace(ChapterIndex, PageTopLine());
  ReleaseLineBuffer();
}

void ShowCannotRead() {
  ClearFullScreen();
  MessageLines[1].Assign("CANNOT READ FILE: " + ChapterFiles[ChapterIndex].str());
  MessageLines[2].Assign("Perhaps it is missing or misplaced.");
  MessageLines[3].Assign("Press any key to return to menu.");
  MessageAndWait(1, -1);
  CloseSound();
  FlushInput();
}

}  // namespace quire
