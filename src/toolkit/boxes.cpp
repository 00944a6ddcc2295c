#include "toolkit/boxes.h"

#include <algorithm>
#include <cstdint>

#include "console/screen.h"
#include "text/cp437.h"
#include "text/text_units.h"
#include "toolkit/box_frame.h"
#include "toolkit/fitted_boxes.h"
#include "toolkit/input.h"
#include "toolkit/screen_stack.h"
#include "toolkit/state.h"

namespace quire {

BoundedString<76> MessageLines[MessageLineCount + 1];
int16_t MessageCount = 1;
int16_t MessageWidth = 0;
std::string MessageUtf8[MessageLineCount + 1];

namespace {

// Decoded text as a line shows it: a character a cell (two for a wide
// one), a tab a cell like any control.
constexpr TextLayout LineUnits{.tab_stop = 0};

TextUnit UnitOf(std::string_view utf8, size_t at, size_t cell) {
  return UnitAt(utf8.substr(at), static_cast<int>(cell), LineUnits);
}

// What a line's bytes hold for a unit's cells: its glyph, else '?'.
char CellByte(const TextUnit& unit) {
  const bool character = unit.kind != UnitKind::Control && unit.kind != UnitKind::NotUtf8;
  const int glyph = character && unit.width == 1 ? UnicodeToCp437(unit.base) : -1;
  return glyph > 0 ? static_cast<char>(glyph) : '?';
}

void CountMessageLines() {
  int n = MessageLineCount;
  while (n != 1 && MessageLines[n].empty()) --n;
  MessageCount = static_cast<int16_t>(n);
}

void CenterMessageLines() {
  for (int i = 1; i <= MessageCount; ++i) {
    BoundedString<76>& line = MessageLines[i];
    const size_t before = line.length();
    size_t after = 0;
    while (static_cast<int>(line.length()) < MessageWidth) {
      line.Append(' ');
      ++after;
      if (static_cast<int>(line.length()) < MessageWidth) line.Prepend(' ');
    }
    // The decoded text gets the same blanks each side.
    if (!MessageUtf8[i].empty()) {
      const size_t lead = line.length() - before - after;
      MessageUtf8[i] = std::string(lead, ' ') + MessageUtf8[i] + std::string(after, ' ');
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
  for (auto& text : MessageUtf8) text.clear();
}

void SetMessageText(int line, std::string_view utf8) {
  std::string bytes;
  std::string text;
  for (size_t at = 0; at < utf8.size();) {
    const TextUnit unit = UnitOf(utf8, at, bytes.size());
    if (bytes.size() + unit.width > MessageLines[line].capacity()) break;
    bytes.append(unit.width, CellByte(unit));
    // A control is shown as '?', never written to the screen as one.
    const bool control = unit.kind == UnitKind::Control && unit.base < 0x20;
    text += control ? "?" + std::string(utf8.substr(at + 1, unit.length - 1)) : utf8.substr(at, unit.length);
    at += unit.length;
  }
  MessageLines[line].Assign(bytes);
  MessageUtf8[line] = text;
}

size_t TextCells(std::string_view utf8) { return CellRange(utf8, 0, SIZE_MAX).cells; }

CellSpan CellRange(std::string_view utf8, size_t from, size_t count) {
  const size_t end = count > SIZE_MAX - from ? SIZE_MAX : from + count;
  CellSpan span;
  size_t first = utf8.size();  // the span's first byte, once found
  size_t last = utf8.size();   // the byte after it
  size_t cell = 0;
  for (size_t at = 0; at < utf8.size();) {
    const TextUnit unit = UnitOf(utf8, at, cell);
    if (cell + unit.width > end) {
      last = at;
      break;
    }
    if (cell >= from) {
      if (first == utf8.size()) {
        first = at;
        span.first_cell = cell;
      }
      span.cells += unit.width;
    }
    cell += unit.width;
    at += unit.length;
  }
  if (first == utf8.size()) {
    span.first_cell = cell;
  } else {
    span.text = utf8.substr(first, last - first);
  }
  return span;
}

std::string CutToCells(std::string_view utf8, size_t cells, std::string_view ellipsis) {
  if (TextCells(utf8) <= cells) return std::string(utf8);
  const size_t room = cells - std::min(cells, TextCells(ellipsis));
  return std::string(CellRange(utf8, 0, room).text) + std::string(ellipsis);
}

void PutLineCells(std::string_view bytes, std::string_view utf8, size_t from, size_t count) {
  if (utf8.empty()) {
    PutText(bytes.substr(std::min(from, bytes.size()), count));
    return;
  }
  // The cells the line has here; a wide character cut by either end
  // leaves a blank in the cell it would have had.
  const size_t end = std::min(TextCells(utf8), count > SIZE_MAX - from ? SIZE_MAX : from + count);
  if (end <= from) return;
  const CellSpan span = CellRange(utf8, from, end - from);
  for (size_t c = from; c < std::min(span.first_cell, end); ++c) PutChar(' ');
  PutUtf8(span.text);
  for (size_t c = span.first_cell + span.cells; c < end; ++c) PutChar(' ');
}

void PutMessageLine(int line) {
  PutLineCells(MessageLines[line].view(), MessageUtf8[line], 0, MessageLines[line].length());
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
  // Saved before the drawing and before the resting cursor moves, so PopScreen can bring back
  // both.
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
    PutMessageLine(i);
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
