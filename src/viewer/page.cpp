#include "viewer/page.h"

#include <algorithm>

#include "console/screen.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/line_window.h"
#include "viewer/page_place.h"

namespace quire {

void DrawPage() {
  ClearRegion();
  if (BottomLine > LastLine) BottomLine = LastLine;
  if (BottomLine >= 1) {
    // The window never holds more than 400 slots, whatever BottomLine says.
    const int bottom = std::min<int>(BottomLine, WindowSlots);
    for (int slot = std::max(1, bottom - (PageLines - 1)); slot < bottom; ++slot) {
      PutText(LineBuffer[slot]);
      NewLine();
    }
    // The bottom row gets no line end, so the region never scrolls.
    PutText(LineBuffer[bottom]);
  }
  ShownTopLine = PageTopLine();
  CursorFollows(1, 1);
  HideCursor();
}

void ShowFirstPage() {
  OpenSound();
  ShowWhileLoading = 0;
  SetRegion(1, 1, ScreenColumns, PageLines);
  SetInk(TextInk);
  SetPaper(TextPaper);
  ClearRegion();
  for (int slot = 1; slot < PageLines; ++slot) {
    PutText(LineBuffer[slot]);
    NewLine();
  }
  // The last row gets no line end, so the region does not scroll.
  PutText(LineBuffer[PageLines]);
  CursorFollows(1, 1);
  HideCursor();
}

}  // namespace quire
