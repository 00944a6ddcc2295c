#include "viewer/page_place.h"

#include <algorithm>

#include "viewer/line_window.h"
#include "viewer/status_row.h"

namespace quire {

int64_t ShownTopLine = 1;

int64_t SlotFileLine(int slot) { return EarlierTextBeforeWindow() ? BufferEndLine - WindowSlots + slot : slot; }

int64_t PageTopLine() {
  const int bottom = std::min<int>(BottomLine, LastLine);
  return SlotFileLine(std::max(1, bottom - (PageLines - 1)));
}

void WalkToPage(int64_t top) {
  // A line past any chapter's end (from a state file written by hand) is
  // the chapter's end.
  const int64_t bottom = top > NoStopLine - (PageLines - 1) ? NoStopLine : top + (PageLines - 1);
  const auto there = [bottom] { return BottomLine >= LastLine || SlotFileLine(BottomLine) >= bottom; };
  if (there()) return;
  ShowLoadingLine();
  // End's walk: the slides before the page are passed in bulk, unread.
  WalkForward(nullptr, there, bottom);
  ShowStatusLine();
}

}  // namespace quire
