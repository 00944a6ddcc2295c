#include "toolkit/boxes.h"

#include "console/screen.h"
#include "toolkit/box_frame.h"
#include "toolkit/fitted_boxes.h"
#include "toolkit/input.h"
#include "toolkit/screen_stack.h"
#include "toolkit/state.h"

namespace quire {

BoundedString<76> MessageLines[MessageLineCount + 1];
int16_t MessageCount = 1;
int16_t MessageWidth = 0;

namespace {

void CountMessageLines() {
  int n = MessageLineCount;
  while (n != 1 && MessageLines[n].empty()) --n;
  MessageCount = static_cast<int16_t>(n);
}

void CenterMessageLines() {
  for (int i = 1; i <= MessageCount; ++i) {
    BoundedString<76>& line = MessageLines[i];
    while (static_cast<int>(line.length()) < MessageWidth) {
      line.Append(' ');
      if (static_cast<int>(line.length()) < MessageWidth) line.Prepend(' ');
    }
  }
}

// The shadow, the inside and the frame of a box of `w` columns and `n` rows
// of text at BoxLeft, BoxTop.
void DrawBox(int w, int n) {
  const int l = BoxLeft;
  const int t = BoxTop;
  SetPaper(ShadowPaper);
  SetRegion(l + 1, t + 1, l + w + 4, t + n + 2);
  ClearRegion();
  SetPaper(BoxPaper);
  SetRegion(l, t, l + w + 3, t + n + 1);
  ClearRegion();
  SetRegion(1, 1, ScreenWidth(), ScreenHeight());
  SetInk(FrameInk);

  PlaceCursor(l, t);
  PutChar(FrameTopLeft);
  for (int i = 0; i < w + 2; ++i) PutChar(FrameHorizontal);
  PutChar(FrameTopRight);
  for (int r = 1; r <= n; ++r) {
    PlaceCursor(l, t + r);
    PutChar(FrameVertical);
    PlaceCursor(l + w + 3, t + r);
    PutChar(FrameVertical);
  }
  PlaceCursor(l, CursorRow() + 1);
  PutChar(FrameBottomLeft);
  for (int i = 0; i < w + 2; ++i) PutChar(FrameHorizontal);
  PutChar(FrameBottomRight);
  HideCursor();
}

}  // namespace

void EmptyMessageLines() {
  for (auto& line : MessageLines) line.Clear();
}

void MeasureMessage() {
  CountMessageLines();
  size_t widest = 0;
  for (int i = 1; i <= MessageCount; ++i) {
    if (MessageLines[i].length() > widest) widest = MessageLines[i].length();
  }
  MessageWidth = static_cast<int16_t>(widest);
  if (CenterMessages) CenterMessageLines();
}

void AutoPlaceBox() {
  if (TwoColumnMode) {
    BoxLeft = static_cast<int16_t>(35 - MessageWidth);
  } else if (ThreeColumnMode) {
    BoxLeft = static_cast<int16_t>(29 - 3 * MessageWidth);
  } else {
    // Centred: column 38 and row 11 on the 80 x 25 screen.
    BoxLeft = static_cast<int16_t>(ScreenWidth() / 2 - 2 - MessageWidth / 2);
  }
  BoxTop = static_cast<int16_t>(ScreenHeight() / 2 - 1 - MessageCount / 2);
}

void OpenBox(int column, int row, int width, int lines) {
  BoxLeft = static_cast<int16_t>(column);
  BoxTop = static_cast<int16_t>(row);
  if (BoxLeft <= 0 || BoxTop <= 0) AutoPlaceBox();
  PushScreen();
  CursorFollows(BoxLeft + 2, BoxTop + 1);
  DrawBox(width, lines);
}

void ShowMessage(int column, int row) {
  MeasureMessage();
  // A screen fitted to a terminal smaller than 80 x 25 wraps what is wider.
  if (ScreenWidth() < ScreenColumns || ScreenHeight() < ScreenRows) FitMessageToScreen(&column, &row);
  OpenBox(column, row, MessageWidth, MessageCount);
  SetInk(BoxInk);
  SetPaper(BoxPaper);
  for (int i = 1; i <= MessageCount; ++i) {
    PlaceCursor(BoxLeft + 2, BoxTop + i);
    PutText(MessageLines[i]);
  }
  HideCursor();
}

void MessageAndWait(int column, int row) {
  FlushInput();
  ShowMessage(column, row);
  CurrentKey = ReadInput();
  PopScreen();
}

}  // namespace quire
