/*
 * Keeps the text screen in memory and applies the console's writing rules to it. Text passes
 * through PutChar a byte at a time, which first checks for a pending break, then stores the
 * character with the current attribute and moves the cursor, wrapping and scrolling inside the
 * active region. The cursor is held in absolute screen coordinates, while PlaceCursor,
 * CursorColumn and CursorRow count from the region's corner. Cells reach the backend only through
 * PresentScreen.
 */
#include "console/screen.h"

#include <cstring>

#include "console/backend.h"
#include "console/keyboard.h"

namespace quire {

uint8_t CellMemory[CellBytes];
uint8_t TextAttribute = 0x07;

namespace {

// The active region, in 1-based screen coordinates.
Region region = {1, 1, ScreenColumns, ScreenRows};
// The cursor, 1-based absolute screen position; may lie off the screen
// (a parked cursor stands at column 2, row 26).
int cursor_column = 1;
int cursor_row = 1;
CursorPlace resting;

bool OnScreen(int column, int row) { return column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows; }

// Checks no range, so the position must be on the screen. Column 3 of row 2 gives (1 * 80 + 2) * 2
// = byte 164.
uint8_t* CellAt(int column, int row) { return &CellMemory[((row - 1) * ScreenColumns + (column - 1)) * 2]; }

void BlankRow(int row) {
  for (int column = region.left; column <= region.right; ++column) {
    uint8_t* cell = CellAt(column, row);
    cell[0] = ' ';
    cell[1] = TextAttribute;
  }
}

void ScrollRegionUp() {
  const auto width_bytes = static_cast<size_t>(region.right - region.left + 1) * 2;
  // Going from the top down, each row is copied up before the next move overwrites it. A one-row
  // region skips the loop and is only blanked.
  for (int row = region.top; row < region.bottom; ++row) {
    std::memmove(CellAt(region.left, row), CellAt(region.left, row + 1), width_bytes);
  }
  BlankRow(region.bottom);
}

// Line feed: one row down in the same column; below the region's bottom the
// region scrolls up and the cursor stays on the bottom row.
void LineFeed() {
  ++cursor_row;
  // A cursor parked on row 26 passes this test too, so a line feed there scrolls the region and
  // brings the cursor back to its bottom row.
  if (cursor_row > region.bottom) {
    ScrollRegionUp();
    cursor_row = region.bottom;
  }
}

}  // namespace

Region ActiveRegion() { return region; }

void ConsoleReset() {
  region = {1, 1, ScreenColumns, ScreenRows};
  TextAttribute = 0x07;
  for (int i = 0; i < CellBytes; i += 2) {
    CellMemory[i] = ' ';
    CellMemory[i + 1] = TextAttribute;
  }
  cursor_column = 1;
  cursor_row = 1;
  resting = {};
}

void SetRegion(int left, int top, int right, int bottom) {
  // Bad bounds leave region and cursor untouched. Keeping the region on the screen is what lets
  // BlankRow and ScrollRegionUp use CellAt unchecked.
  if (left < 1 || left > right || right > ScreenColumns) return;
  if (top < 1 || top > bottom || bottom > ScreenRows) return;
  region = {left, top, right, bottom};
  cursor_column = left;
  cursor_row = top;
}

void ClearRegion() {
  for (int row = region.top; row <= region.bottom; ++row) BlankRow(row);
  cursor_column = region.left;
  cursor_row = region.top;
}

void PlaceCursor(int column, int row) {
  const int screen_column = region.left + column - 1;
  const int screen_row = region.top + row - 1;
  // A target outside the region is ignored, not clamped.
  if (screen_column < region.left || screen_column > region.right) return;
  if (screen_row < region.top || screen_row > region.bottom) return;
  cursor_column = screen_column;
  cursor_row = screen_row;
}

int CursorColumn() { return cursor_column - region.left + 1; }
int CursorRow() { return cursor_row - region.top + 1; }

void SetInk(int colour) {
  // The second remainder brings negative colours into 0 to 15: -1 gives (-1 + 16) % 16 = 15.
  const int ink = ((colour % 16) + 16) % 16;
  // Colour 20 sets ink 4 with blink; a later 4 clears the blink again.
  const bool blink = colour > 15;
  TextAttribute = static_cast<uint8_t>((TextAttribute & 0x70) | ink | (blink ? 0x80 : 0));
}

void SetPaper(int colour) {
  const int paper = ((colour % 8) + 8) % 8;
  TextAttribute = static_cast<uint8_t>((TextAttribute & 0x8F) | (paper << 4));
}

void PutChar(uint8_t ch) {
  CheckBreak();
  switch (ch) {
    case 7:
      if (ActiveBackend) ActiveBackend->Bell();
      return;
    case 8:
      if (cursor_column > region.left) --cursor_column;
      return;
    case 13:
      cursor_column = region.left;
      return;
    case 10:
      LineFeed();
      return;
    default:
      break;
  }
  if (OnScreen(cursor_column, cursor_row)) {
    uint8_t* cell = CellAt(cursor_column, cursor_row);
    cell[0] = ch;
    cell[1] = TextAttribute;
  }
  // The cursor advances even when the character fell off the screen and was not stored. Filling
  // the region's last cell wraps and scrolls at once.
  ++cursor_column;
  if (cursor_column > region.right) {
    cursor_column = region.left;
    LineFeed();
  }
}

void PutText(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
}

void NewLine() {
  PutChar(13);
  PutChar(10);
}

void SetHardwareCursor(int row, int column) {
  cursor_row = row + 1;
  cursor_column = column + 1;
}

void SetRestingCursor(int column, int row) { resting = {column, row}; }

CursorPlace RestingCursor() { return resting; }

void PresentScreen() {
  if (!ActiveBackend) return;
  ScreenImage image{CellMemory, cursor_column, cursor_row};
  if (cursor_row > ScreenRows && resting.row > 0) {
    image = ScreenImage{CellMemory, resting.column, resting.row, true};
  }
  ActiveBackend->Present(image);
}

void CheckBreak() {
  if (!BreakRequested) return;
  // Cleared before writing, because PutChar calls CheckBreak again and would otherwise recurse
  // without end.
  BreakRequested = 0;
  if (ActiveBackend) {
    while (ActiveBackend->KeyWaiting()) ActiveBackend->TakeKey();
  }
  PutChar('^');
  PutChar('C');
  NewLine();
  PresentScreen();
  throw ProgramEnd{255};
}

}  // namespace quire
