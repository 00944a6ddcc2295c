#include "toolkit/menus.h"

#include "console/backend.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "toolkit/box_frame.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/screen_stack.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"

namespace quire {

namespace {

bool IsMovement(KeyCode key) { return key == NavDown || key == NavUp || key == NavRight || key == NavLeft; }

// Draws a divider: 209 on the top frame row, 179 on each entry row, 207 on
// the bottom frame row, each placed one row below the one before.
void DrawDivider(int column, int rows) {
  PlaceCursor(column, BoxTop);
  PutChar(209);
  for (int i = 0; i < rows; ++i) {
    PlaceCursor(CursorColumn() - 1, CursorRow() + 1);
    PutChar(179);
  }
  PlaceCursor(CursorColumn() - 1, CursorRow() + 1);
  PutChar(207);
}

// The bar, or the entry without it, for entry `choice` of a menu with R rows
// a column: W + 2 blanks from one column left of the entry's text, then the
// entry over them.
void DrawBar(int choice, int rows, int ink, int paper) {
  SetInk(ink);
  SetPaper(paper);
  const int column = (choice - 1) / rows;  // 0, 1 or 2
  const int bar_left = BoxLeft + 1 + column * (MessageWidth + 3);
  const int row = BoxTop + choice - column * rows;
  PlaceCursor(bar_left, row);
  for (int i = 0; i < MessageWidth + 2; ++i) PutChar(' ');
  PlaceCursor(bar_left + 1, row);
  PutMessageLine(choice);
  CursorFollows(bar_left + 1, row);
  HideCursor();
}

// Reads one input for a menu, as an upper-cased code with the cursor keys
// turned into the movement codes; a resize is NoKey, and clicks nothing.
void ReadMenuKey(bool click_on_sideways) {
  const KeyCode key = UpperAscii(ReadInput());
  const KeyCode scan = key == 0 ? TakeKey() : 0;
  MenuResized = key == 0 && scan == ScanResize;
  if (MenuResized) {
    CurrentKey = NoKey;
    return;
  }
  if (click_on_sideways || (key != NavRight && key != NavLeft)) ClickSound();
  CurrentKey = key == 0 ? MenuMovement(scan) : key;
}

void WrapChoice() {
  if (MenuChoice > MessageCount) MenuChoice = 1;
  if (MenuChoice < 1) MenuChoice = MessageCount;
}

void StartChoice() {
  if (MenuChoice < 1 || MenuChoice > MessageCount) MenuChoice = 1;
}

// The loop of the two- and three-column menus; `columns` is 2 or 3.
void RunColumnMenu(int columns, int rows) {
  StartChoice();
  do {
    DrawBar(MenuChoice, rows, BarInk, BarPaper);
    ReadMenuKey(true);
    DrawBar(MenuChoice, rows, BoxInk, BoxPaper);
    const int per_column = MessageCount / columns;
    switch (CurrentKey) {
      case NavRight:
        if (MenuChoice <= (columns - 1) * per_column) MenuChoice = static_cast<int16_t>(MenuChoice + per_column);
        break;
      case NavLeft:
        if (MenuChoice > per_column) MenuChoice = static_cast<int16_t>(MenuChoice - per_column);
        break;
      case NavDown:
        ++MenuChoice;
        break;
      case NavUp:
        --MenuChoice;
        break;
      case NavAccept:
        CurrentKey = KeyEnter;
        break;
      case NavCancel:
        CurrentKey = KeyEsc;
        break;
      default:
        break;
    }
    WrapChoice();
  } while (IsMovement(CurrentKey));
}

// Fills the entry list with single-blank filler entries up to a multiple of
// `columns`, never past the last message line.
void AddFillers(int columns) {
  while (MessageCount % columns != 0 && MessageCount < MessageLineCount) {
    ++MessageCount;
    MessageLines[MessageCount].Assign(" ");
  }
}

void LayoutColumns(int columns, int column, int row) {
  MeasureMessage();
  AddFillers(columns);
  const int rows = MessageCount / columns;
  OpenBox(column, row, columns * MessageWidth + 3 * (columns - 1), rows);
  SetInk(FrameInk);
  SetPaper(BoxPaper);
  for (int d = 1; d < columns; ++d) DrawDivider(BoxLeft + d * (MessageWidth + 3), rows);
  SetInk(BoxInk);
  SetPaper(BoxPaper);
  for (int i = 1; i <= MessageCount; ++i) {
    const int c = (i - 1) / rows;
    PlaceCursor(BoxLeft + 2 + c * (MessageWidth + 3), BoxTop + i - c * rows);
    PutMessageLine(i);
  }
  HideCursor();
}

// A menu of two or three columns; `mode` tells the rest of the toolkit
// which of them runs.
void MenuInColumns(int columns, bool& mode, int column, int row) {
  mode = true;
  LayoutColumns(columns, column, row);
  RunColumnMenu(columns, MessageCount / columns);
  mode = false;
  PopScreen();
}

}  // namespace

bool MenuResized = false;

ResizesReported::ResizesReported() { ActiveBackend->ReportResizes(true); }
ResizesReported::~ResizesReported() { ActiveBackend->ReportResizes(false); }

KeyCode MenuMovement(KeyCode scan) {
  switch (scan) {
    case ScanUp:
      return NavUp;
    case ScanDown:
      return NavDown;
    case ScanRight:
      return NavRight;
    case ScanLeft:
      return NavLeft;
    default:
      return scan;
  }
}

void MenuOneColumn(int column, int row) {
  ShowMessage(column, row);
  StartChoice();
  do {
    DrawBar(MenuChoice, MessageCount, BarInk, BarPaper);
    ReadMenuKey(false);
    DrawBar(MenuChoice, MessageCount, BoxInk, BoxPaper);
    if (CurrentKey == NavDown) ++MenuChoice;
    if (CurrentKey == NavUp) --MenuChoice;
    if (CurrentKey == NavAccept) CurrentKey = KeyEnter;
    if (CurrentKey == NavCancel) CurrentKey = KeyEsc;
    WrapChoice();
  } while (IsMovement(CurrentKey));
  PopScreen();
}

void MenuTwoColumns(int column, int row) { MenuInColumns(2, TwoColumnMode, column, row); }

void MenuThreeColumns(int column, int row) { MenuInColumns(3, ThreeColumnMode, column, row); }

}  // namespace quire
