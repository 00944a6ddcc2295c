/*
 * Shows one table of key lines in two ways: row for row inside a frame, or wrapped and split into
 * pages. Both ways wait for input between OpenSound and CloseSound; only the framed one sets the
 * region, colours and status row up again afterwards.
 */
#include "viewer/help.h"

#include <string_view>
#include <vector>

#include "console/screen.h"
#include "text/wrap.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/line_window.h"
#include "viewer/status_row.h"

namespace quire {

namespace {

// One text per row of the frame's inside, rows 2 to 23.
constexpr std::string_view HelpRows[] = {
    "                                ",
    "_______________________________ ",
    "The Following keys do:",
    "",
    "[Pg Up], [Pg Dn], [Home], [End], & arrow keys : Scrolling",
    "",
    "[Esc] : To Exit chapter or Exit to DOS",
    "",
    "[F1] : Help, This screen",
    "",
    "[S] : Search for a particular word or phrase",
    "",
    "[P] : Print file to paper",
    "",
    "[F3] through [F10] or Left & Right Arrows : Change colors",
    "",
    "[1] through [9]  Autoscroll at various speeds. (Try it!) Any key to stop",
    "",
    "[T] : Turn off/on sound",
    "",
    "",
    "                                               Press any key to continue",
};
// Rows 2 to 23 make 22; a longer table would scroll the first rows out of the region.
static_assert(std::size(HelpRows) == 22);

// Starts at the cursor, so the caller places it first.
void HorizontalEdge(uint8_t left, uint8_t right) {
  PutChar(left);
  for (int i = 0; i < ScreenColumns - 2; ++i) PutChar(FrameHorizontal);
  PutChar(right);
}

}  // namespace

void DrawHelpFrame() {
  ClearFullScreen();
  HorizontalEdge(FrameTopLeft, FrameTopRight);
  for (int row = 2; row <= 23; ++row) {
    PlaceCursor(1, row);
    PutChar(FrameVertical);
    PlaceCursor(ScreenColumns, row);
    PutChar(FrameVertical);
  }
  PlaceCursor(1, 24);
  HorizontalEdge(FrameBottomLeft, FrameBottomRight);
  // The status row stays empty and black while the help is shown.
  SetRegion(1, ScreenRows, ScreenColumns, ScreenRows);
  SetPaper(0);
  ClearRegion();
  // Column 2 stays outside the region, as a blank gap between the frame and the text.
  SetRegion(3, 2, ScreenColumns - 1, 23);
  SetPaper(TextPaper);
}

void ShowHelp() {
  OpenSound();
  DrawHelpFrame();
  CursorFollows(3, 2);
  // The last row gets no line end, so the region never scrolls.
  for (size_t i = 0; i < std::size(HelpRows); ++i) {
    PutText(HelpRows[i]);
    if (i + 1 < std::size(HelpRows)) NewLine();
  }
  HideCursor();
  WaitKey();
  SetInk(TextInk);
  SetPaper(TextPaper);
  ClearRegion();
  CloseSound();
  SetInk(TextInk);
  SetPaper(TextPaper);
  // The region was the frame's inside until here; widened to the page, it lets the last clear take
  // the frame away too.
  SetRegion(1, 1, ScreenColumns, PageLines);
  ShowStatusLine();
  ClearRegion();
  HideCursor();
}

void ShowFittedHelp() {
  OpenSound();
  // The key lines, each wrapped to the screen, a screenful at a time with
  // the prompt on the last row.
  const WrapRules rules{ScreenWidth() - 2, TextLayout{}};
  // The pieces are views into HelpRows, whose text outlives them, so nothing is copied.
  std::vector<std::string_view> rows;
  // Leaves out the blank row and the rule at the top, and the prompt at the end, which each page
  // writes for itself.
  for (size_t i = 2; i + 1 < std::size(HelpRows); ++i) {
    const std::string_view line = HelpRows[i];
    // The end is tested after the push, so an empty line still gives one blank row.
    for (size_t at = 0;;) {
      const Row row = NextRow(line, at, rules);
      rows.push_back(line.substr(row.begin, row.shown_end - row.begin));
      if (row.end >= line.size()) break;
      at = row.end;
    }
  }
  // The text stops two rows short of the bottom: with 20 rows, 1 to 18 hold text, 19 stays blank
  // and 20 has the prompt.
  const auto per_page = static_cast<size_t>(ScreenHeight() - 2);
  for (size_t first = 0; first < rows.size(); first += per_page) {
    ClearFullScreen();
    for (size_t k = 0; k < per_page && first + k < rows.size(); ++k) {
      WriteText(2, static_cast<int>(k) + 1, ScreenWidth() - 1, rows[first + k], TextLayout{});
    }
    WriteText(2, ScreenHeight(), ScreenWidth() - 1, "Press any key to continue", TextLayout{});
    HideCursor();
    WaitKey();
  }
  CloseSound();
}

}  // namespace quire
