#include "console/screen.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/backend.h"
#include "console/keyboard.h"
#include "text/cp437.h"
#include "text/text_encoding.h"
#include "text/utf8_decode.h"

namespace quire {

uint8_t CellMemory[MaxCells * 2];
uint32_t CellText[MaxCells];
uint8_t TextAttribute = 0x07;

namespace {

int columns = ScreenColumns;
int rows = ScreenRows;
// The active region, in 1-based screen coordinates.
Region region = {1, 1, ScreenColumns, ScreenRows};
// The cursor, 1-based absolute screen position; may lie off the screen
// (a parked cursor stands at column 2, row 26).
int cursor_column = 1;
int cursor_row = 1;
CursorPlace resting;
void (*after_present)() = nullptr;

// Clusters by their UTF-8, each numbered once for the program's life, so
// that two frames that show the same cluster hold the same cell value. A
// text with more distinct clusters than this shows the rest by their
// first character.
constexpr size_t MostClusters = 1 << 16;
std::vector<std::string> clusters;
std::unordered_map<std::string, uint32_t> cluster_numbers;

bool OnScreen(int column, int row) { return column >= 1 && column <= columns && row >= 1 && row <= rows; }

int CellIndex(int column, int row) { return (row - 1) * columns + (column - 1); }
uint8_t* CellAt(int column, int row) { return &CellMemory[static_cast<size_t>(CellIndex(column, row)) * 2]; }

void SetCell(int column, int row, uint8_t byte, uint32_t text) {
  uint8_t* cell = CellAt(column, row);
  cell[0] = byte;
  cell[1] = TextAttribute;
  CellText[CellIndex(column, row)] = text;
}

void BlankRow(int row) {
  for (int column = region.left; column <= region.right; ++column) SetCell(column, row, ' ', 0);
}

void ScrollRegionUp() {
  const auto width = static_cast<size_t>(region.right) - static_cast<size_t>(region.left) + 1;
  for (int row = region.top; row < region.bottom; ++row) {
    std::memmove(CellAt(region.left, row), CellAt(region.left, row + 1), width * 2);
    std::memmove(&CellText[CellIndex(region.left, row)], &CellText[CellIndex(region.left, row + 1)],
                 width * sizeof(uint32_t));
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

// One column on; past the region's right edge, to the next row's start.
void AdvanceCursor() {
  ++cursor_column;
  if (cursor_column > region.right) {
    cursor_column = region.left;
    LineFeed();
  }
}

uint32_t ClusterNumber(std::string_view utf8, char32_t base) {
  const auto found = cluster_numbers.find(std::string(utf8));
  if (found != cluster_numbers.end()) return found->second;
  if (clusters.size() >= MostClusters) return base;
  const auto number = static_cast<uint32_t>(ClusterBase + clusters.size());
  clusters.emplace_back(utf8);
  cluster_numbers.emplace(utf8, number);
  return number;
}

// Format characters that only say where a line may break or which way
// text runs (a soft hyphen, zero width spaces and joiners but the emoji
// joiner, bidi marks and embeddings, a byte order mark) take no cell and
// are never sent: terminals differ on whether they take one.
bool Invisible(char32_t code) {
  return code == 0x00AD || code == 0x180E || code == 0x200B || code == 0x200C || code == 0x200E || code == 0x200F ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF;
}

// A unit's bytes without its invisible format characters; the base stays,
// whatever it is.
std::string WithoutInvisibles(std::string_view bytes) {
  std::string kept;
  for (size_t at = 0; at < bytes.size();) {
    size_t length = 0;
    const char32_t code =
        DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data() + at), bytes.size() - at, &length);
    if (at == 0 || !Invisible(code)) kept.append(bytes.substr(at, length));
    at += length;
  }
  return kept;
}

// A unit's cell: its code page 437 byte alone when that glyph is the very
// character, else the nearest glyph beside the character itself.
struct Shown {
  uint8_t byte;
  uint32_t text;
};

Shown ShownAs(const TextUnit& unit, std::string_view bytes) {
  if (unit.kind == UnitKind::NotUtf8) return {'?', 0xFFFD};
  if (unit.kind == UnitKind::Control) {
    // A control shows as its picture: C0's and DEL's are glyphs of their own.
    if (unit.base < 0x20 || unit.base == 0x7F) return {static_cast<uint8_t>(unit.base), 0};
    return {'?', 0xFFFD};
  }
  const int glyph = UnicodeToCp437(unit.base);
  // Without a glyph of its own, the first of the plain letters it reads as
  // (a curly quote as a straight one), else '?'.
  const ShownCells plain = ShownFor(unit.base);
  const auto nearest = plain.count > 0 && unit.width == 1 ? static_cast<uint8_t>(plain.bytes[0]) : uint8_t{'?'};
  const uint8_t byte = glyph > 0 ? static_cast<uint8_t>(glyph) : nearest;
  const std::string shown = WithoutInvisibles(bytes);
  unsigned char one[4];
  const bool single = EncodeUtf8(unit.base, one) == shown.size();
  if (single && glyph > 0 && Cp437ToUnicode(byte) == unit.base) return {byte, 0};
  if (single) return {byte, static_cast<uint32_t>(unit.base)};
  return {byte, ClusterNumber(shown, unit.base)};
}

}  // namespace

Region ActiveRegion() { return region; }

int ScreenWidth() { return columns; }
int ScreenHeight() { return rows; }

std::string_view CellCluster(uint32_t text) {
  const size_t number = text - ClusterBase;
  return IsCluster(text) && number < clusters.size() ? std::string_view(clusters[number]) : std::string_view();
}

void SetScreenSize(int new_columns, int new_rows) {
  columns = std::clamp(new_columns, 1, MaxScreenColumns);
  rows = std::clamp(new_rows, 1, MaxScreenRows);
  region = {1, 1, columns, rows};
  for (int row = 1; row <= rows; ++row) BlankRow(row);
  cursor_column = 1;
  cursor_row = 1;
}

void ConsoleReset() {
  TextAttribute = 0x07;
  SetScreenSize(ScreenColumns, ScreenRows);
  resting = {};
}

void SetRegion(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > columns) return;
  if (top < 1 || top > bottom || bottom > rows) return;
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
  if (OnScreen(cursor_column, cursor_row)) SetCell(cursor_column, cursor_row, ch, 0);
  AdvanceCursor();
}

void PutText(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
}

void PutUtf8(std::string_view text) {
  const TextLayout layout{.tab_stop = 0};
  while (!text.empty()) {
    const TextUnit unit = UnitAt(text, 0, layout);
    const std::string_view bytes = text.substr(0, unit.length);
    text.remove_prefix(unit.length);
    if (unit.kind == UnitKind::Control && unit.base < 0x20) {
      PutChar(static_cast<uint8_t>(unit.base));
      continue;
    }
    if (unit.width == 0) continue;
    CheckBreak();
    if (unit.width == 2 && cursor_column == region.right) PutChar(' ');
    const Shown shown = ShownAs(unit, bytes);
    if (OnScreen(cursor_column, cursor_row)) SetCell(cursor_column, cursor_row, shown.byte, shown.text);
    AdvanceCursor();
    if (unit.width == 2) {
      if (OnScreen(cursor_column, cursor_row)) SetCell(cursor_column, cursor_row, ' ', WideTail);
      AdvanceCursor();
    }
  }
}

int WriteText(int column, int row, int last_column, std::string_view text, const TextLayout& layout) {
  if (row < 1 || row > rows || column < 1) return column;
  last_column = std::min(last_column, columns);
  const int start = column;
  while (!text.empty() && column <= last_column) {
    const TextUnit unit = UnitAt(text, column - start, layout);
    const std::string_view bytes = text.substr(0, unit.length);
    text.remove_prefix(unit.length);
    if (column + unit.width - 1 > last_column) break;
    if (unit.kind == UnitKind::Tab) {
      for (int k = 0; k < unit.width; ++k) SetCell(column++, row, ' ', 0);
    } else if (layout.byte_cells) {
      SetCell(column++, row, static_cast<uint8_t>(bytes[0]), 0);
    } else if (unit.width > 0) {
      const Shown shown = ShownAs(unit, bytes);
      SetCell(column++, row, shown.byte, shown.text);
      if (unit.width == 2) SetCell(column++, row, ' ', WideTail);
    }
  }
  return column;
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
  if (cursor_row > rows && resting.row > 0) image = ScreenImage{CellMemory, resting.column, resting.row, true};
  image.columns = columns;
  image.rows = rows;
  image.text = CellText;
  ActiveBackend->Present(image);
  if (after_present != nullptr) {
    void (*const task)() = after_present;
    after_present = nullptr;
    task();
  }
}

void AfterNextPresent(void (*task)()) { after_present = task; }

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
