// The text screen: 80 x 25 cells of a character byte and an attribute byte,
// an active region, a cursor and the writing rules of the PC text console.
// A view of decoded text may fit the screen to the terminal instead
// (SetScreenSize) and put any character in a cell (CellText).
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text_units.h"

namespace quire {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int CellBytes = ScreenColumns * ScreenRows * 2;  // 4,000

// The largest screen a fitted view gets; a larger terminal shows it centred.
constexpr int MaxScreenColumns = 400;
constexpr int MaxScreenRows = 150;
constexpr int MaxCells = MaxScreenColumns * MaxScreenRows;

// The screen's cells, row by row from the top-left, each its character then
// its attribute, ScreenWidth() cells a row: on the 80 x 25 screen its first
// 4,000 bytes. Written by every console operation, presented by the backend.
extern uint8_t CellMemory[MaxCells * 2];

// What a cell shows beyond code page 437, cell for cell beside CellMemory:
// 0 where it shows its character byte's glyph (every cell of the 80 x 25
// book screens), else a code point, a cluster (a character with the marks
// on it, CellCluster), or WideTail for the right half of a wide character
// in the cell before. Its character byte then holds the nearest code page
// 437 glyph (a plain letter the character reads as, else '?'), which a
// terminal that cannot show the character shows.
extern uint32_t CellText[MaxCells];
constexpr uint32_t WideTail = 0x80000000u;
constexpr uint32_t ClusterBase = 0x80000001u;
inline bool IsCluster(uint32_t text) { return text >= ClusterBase; }
// The UTF-8 of a cluster cell's characters.
std::string_view CellCluster(uint32_t text);

// The screen's size in cells: 80 x 25 from ConsoleReset on.
int ScreenWidth();
int ScreenHeight();
// A screen of another size (clamped to 1..MaxScreenColumns and
// 1..MaxScreenRows), blank, its region the whole of it, the cursor at the
// top-left.
void SetScreenSize(int columns, int rows);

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
// Decoded text (UTF-8) at the cursor by the same rules: each character and
// the marks on it in one cell, a wide one in two (moving to the next row
// first when only the region's last column is left), zero-width characters
// on the cell before, controls as PutChar has them.
void PutUtf8(std::string_view text);
// Decoded text into screen row `row` from screen column `column`, never past
// `last_column`, a unit a cell (two for a wide one; tabs to the layout's
// stops counted from `column`), in TextAttribute; the cursor does not move
// and nothing scrolls. A unit that does not fit whole is left off, its
// cells blank. Returns the column after the last one written.
int WriteText(int column, int row, int last_column, std::string_view text, const TextLayout& layout);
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
// Work that can wait until the reader sees the first screen (tidying up
// after readers that were killed): done once, right after the next
// presentation.
void AfterNextPresent(void (*task)());

// Ends the program for the break key when one is pending: waiting keys are
// discarded, "^C" and a line end are written at the cursor, exit code 255.
void CheckBreak();

// The active region in screen coordinates, for tests and the screen stack.
struct Region {
  int left, top, right, bottom;
};
Region ActiveRegion();

}  // namespace quire
