// The text screen: 80 x 25 cells of a character byte and an attribute byte,
// an active region, a cursor and the writing rules of the PC text console.
#pragma once

#include <cstdint>
#include <string_view>

namespace quire {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int CellBytes = ScreenColumns * ScreenRows * 2;  // 4,000

// The screen's cells, row by row from the top-left, each its character then
// its attribute. Written by every console operation, presented by the backend.
extern uint8_t CellMemory[CellBytes];

// Attribute of every write and clear: bits 0-3 ink, 4-6 paper, 7 blink.
extern uint8_t TextAttribute;

void SetRegion(int left, int top, int right, int bottom);
void ClearRegion();
void PlaceCursor(int column, int row);
int CursorColumn();
int CursorRow();
void SetInk(int colour);
void SetPaper(int colour);
void PutChar(uint8_t ch);
void PutText(std::string_view text);
void NewLine();
// 0-based screen row and column; row 25 parks the cursor below the screen.
void SetHardwareCursor(int row, int column);

// Where the terminal's cursor rests, not shown, while the program's is
// parked below the screen (1-based; row 0: nowhere, the cursor is simply
// hidden). Writing never uses this place.
void SetRestingCursor(int column, int row);
struct CursorPlace {
  int column = 0, row = 0;
};
CursorPlace RestingCursor();

// Console start: whole-screen region, blank cells, cursor at the top-left.
void ConsoleReset();

// Hands the current cells and cursor to the backend for presentation.
void PresentScreen();

// Ends the program for the break key when one is pending: waiting keys are
// discarded, "^C" and a line end are written at the cursor, exit code 255.
void CheckBreak();

// The active region in screen coordinates, for tests and the screen stack.
struct Region {
  int left, top, right, bottom;
};
Region ActiveRegion();

}  // namespace quire
