/*
 * Lets the reader mark pages of the current chapter, and list, delete or choose among the marks.
 * The marks live in ReadingState and are loaded again whenever they are needed, so no copy here
 * can go stale; changes go back through Change. BookmarkMenu moves no page itself: it returns a
 * file line, which GoToLine can bring to the top. After a box, BackToPage restores the region and
 * colours the page is drawn with.
 */
#include "viewer/bookmarks.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "state/reading_state.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/line_input.h"
#include "toolkit/menus.h"
#include "toolkit/state.h"
#include "viewer/current_view.h"
#include "viewer/line_window.h"
#include "viewer/page_place.h"
#include "viewer/status_row.h"

namespace quire {
namespace {

constexpr std::string_view NameQuestion = "   Name this bookmark (or press Enter):   ";
constexpr int MenuMarks = 20;  // marks the one-column menu shows; it fits the screen

bool InThisChapter(const Bookmark& mark) {
  return mark.book == BookKey && mark.chapter == CurrentView().bookmark_chapter;
}

// The chapter's marks, in the order of their pages.
std::vector<Bookmark> ChapterMarks() {
  std::vector<Bookmark> marks;
  if (!ReadingState) return marks;
  for (const Bookmark& mark : ReadingState->Load(nullptr).bookmarks) {
    if (InThisChapter(mark)) marks.push_back(mark);
  }
  std::stable_sort(marks.begin(), marks.end(),
                   [](const Bookmark& a, const Bookmark& b) { return a.top_line < b.top_line; });
  return marks;
}

// A failed update leaves its message in StateProblem; a successful one does not clear an earlier
// message.
void Change(const std::function<void(StateRecords&)>& change) {
  std::string problem;
  if (ReadingState && !ReadingState->Update(change, &problem)) StateProblem = problem;
}

// Back to the viewer's own region and colours after a box.
void BackToPage() {
  SetRegion(1, 1, ScreenWidth(), ScreenHeight() - 1);
  SetInk(TextInk);
  SetPaper(TextPaper);
}

std::string EntryText(const Bookmark& mark) {
  std::string text = "Line " + std::to_string(mark.top_line);
  if (!mark.name.empty()) text += ": " + mark.name;
  return text;
}

}  // namespace

// The window is first loaded from the chapter's start and BottomLine set to the end of the first
// page, the place WalkToPage then sets out from. With PageLines 24, a LastLine of 300 gives 24 and
// a LastLine of 10 gives 10.
void GoToLine(int64_t top) {
  LoadFromStart();
  BottomLine = static_cast<int16_t>(LastLine > PageLines - 1 ? PageLines : LastLine);
  WalkToPage(top);
}

void MarkPage(int64_t top) {
  // A mark the menu cannot show could be neither reached nor deleted; a
  // page marked already may still be named anew.
  const std::vector<Bookmark> marks = ChapterMarks();
  const bool marked = std::any_of(marks.begin(), marks.end(), [top](const Bookmark& m) { return m.top_line == top; });
  if (marks.size() >= MenuMarks && !marked) {
    MessageLines[1].Assign("The list of this chapter's bookmarks is full.");
    MessageLines[2].Assign("Press B, then D on one, to make room.");
    MessageAndWait(-1, -1);
    BackToPage();
    return;
  }
  MessageLines[1].Assign(NameQuestion);
  InputBox(-1, 1);
  BackToPage();
  // Esc keeps no mark, while Enter on an empty line keeps one without a name, which EntryText
  // lists by its line number alone.
  if (CurrentKey == KeyEsc) return;
  const Bookmark mark{BookKey, CurrentView().bookmark_chapter, top, InputText.str()};
  // A page marked again keeps one mark, under its newest name.
  Change([&mark](StateRecords& records) {
    std::erase_if(records.bookmarks,
                  [&](const Bookmark& m) { return InThisChapter(m) && m.top_line == mark.top_line; });
    records.bookmarks.push_back(mark);
  });
}

std::optional<int64_t> BookmarkMenu() {
  // The chapter menu's bar stays where it was.
  const int16_t menu_choice = MenuChoice;
  MenuChoice = 1;
  std::optional<int64_t> go_to;
  // Each round loads the marks and fills the message lines again, because PopScreen empties them
  // when the menu closes. MenuChoice carries over, so after a deletion the bar rests on the mark
  // that moved up; with the third of three deleted, 3 is past the count of 2 and the menu starts
  // at 1.
  while (true) {
    std::vector<Bookmark> marks = ChapterMarks();
    if (marks.empty()) {
      MessageLines[1].Assign("No bookmarks in this chapter.");
      MessageLines[2].Assign("Press M to mark a page.");
      MessageAndWait(-1, -1);
      break;
    }
    if (marks.size() > MenuMarks) marks.resize(MenuMarks);
    for (size_t i = 0; i < marks.size(); ++i) MessageLines[i + 1].Assign(EntryText(marks[i]));
    MeasureMessage();
    MenuOneColumn(-1, -1);
    const Bookmark& chosen =
        marks[static_cast<size_t>(std::clamp<int>(MenuChoice, 1, static_cast<int>(marks.size())) - 1)];
    if (CurrentKey == 'D') {
      Change([&chosen](StateRecords& records) {
        std::erase_if(records.bookmarks,
                      [&](const Bookmark& m) { return InThisChapter(m) && m.top_line == chosen.top_line; });
      });
      continue;
    }
    BackToPage();
    if (CurrentKey == KeyEnter) go_to = chosen.top_line;
    break;
  }
  BackToPage();
  MenuChoice = menu_choice;
  return go_to;
}

}  // namespace quire
