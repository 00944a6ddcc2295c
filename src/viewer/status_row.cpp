#include "viewer/status_row.h"

#include "console/screen.h"
#include "toolkit/state.h"
#include "viewer/line_window.h"

namespace quire {

namespace {

void DrawStatusRow(int ink, std::string_view text) {
  SetRegion(1, ScreenRows, ScreenColumns, ScreenRows);
  SetInk(ink);
  SetPaper(BarPaper);
  ClearRegion();
  PutText(text);
  SetRegion(1, 1, ScreenColumns, PageLines);
  SetInk(TextInk);
  SetPaper(TextPaper);
  HideCursor();
}

}  // namespace

// The console shows an ink above 15 as its low four bits, blinking.
void ShowLoadingLine() { DrawStatusRow(BarInk + 128, LoadingText); }

void ShowStatusLine() { DrawStatusRow(BarInk, KeyHelpText); }

}  // namespace quire
