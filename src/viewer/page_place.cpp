#include "viewer/page_place.h"

#include <algorithm>

#include "viewer/line_window.h"
#include "viewer/status_row.h"

namespace quire {

int64_t OpenAtTopLine = 1;

int64_t SlotFileLine(int slot) { return EarlierTextBeforeWindow() ? BufferEndLine - WindowSlots + slot : slot; }

int64_t PageTopLine() {
  const int bottom = std::min<int>(BottomLine, LastLine);
  return SlotFileLine(std::max(1, bottom - (PageLines - 1)));
}

void WalkToPage(int64_t top) {
  const int64_t bottom = top + (PageLines - 1);
  if (BottomLine >= LastLine || SlotFileLine(BottomLine) >= bottom) return;
  ShowLoadingLine();
  while (BottomLine < LastLine && SlotFileLine(BottomLine) < bottom) {
    ++BottomLine;
    if (BottomLine > ForwardMark) PageForward();
  }
  ShowStatusLine();
}

}  // namespace quire
