// Message lines and framed, shadowed boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/bounded_string.h"

namespace quire {

constexpr int MessageLineCount = 46;

// The code page's double-line frame characters, for boxes and the help page.
constexpr uint8_t FrameTopLeft = 201;
constexpr uint8_t FrameTopRight = 187;
constexpr uint8_t FrameBottomLeft = 200;
constexpr uint8_t FrameBottomRight = 188;
constexpr uint8_t FrameHorizontal = 205;
constexpr uint8_t FrameVertical = 186;

extern BoundedString<76> MessageLines[MessageLineCount + 1];  // lines 1..46
extern int16_t MessageCount;                                  // the last non-empty line, at least 1
extern int16_t MessageWidth;                                  // the longest of lines 1..MessageCount

// Decoded text (UTF-8) beside the message lines, for titles and labels in
// any script: where MessageUtf8[i] is not empty, line i shows it, and
// MessageLines[i] holds one byte for each of its cells (its code page 437
// glyph, else '?'), so that a line is measured, centred, cut and wrapped
// by its bytes cell for cell. Empty (every line of a book's screens): the
// bytes are what the line shows.
extern std::string MessageUtf8[MessageLineCount + 1];

// Empties the lines and their decoded text.
void EmptyMessageLines();
// Line `line` shows `utf8`, as many of its characters as the line holds.
void SetMessageText(int line, std::string_view utf8);
// The cells `utf8` takes on a screen, a wide character two.
size_t TextCells(std::string_view utf8);
// The characters of `utf8` that stand wholly in cells from..from + count
// (a wide character cut by either end left out), and the cells they take
// from first_cell on.
struct CellSpan {
  std::string_view text;
  size_t first_cell = 0;
  size_t cells = 0;
};
CellSpan CellRange(std::string_view utf8, size_t from, size_t count);
// `utf8` where it fits in `cells`; else as many of its characters as fit
// before `ellipsis` (UTF-8 too), and the ellipsis.
std::string CutToCells(std::string_view utf8, size_t cells, std::string_view ellipsis);
// At the cursor, cells from..from + count of a line: `bytes` as they are,
// or where the line's decoded text `utf8` is given, its characters that
// stand wholly in those cells and a blank for a wide one cut in half.
void PutLineCells(std::string_view bytes, std::string_view utf8, size_t from, size_t count);
// Message line `line` at the cursor, all of it.
void PutMessageLine(int line);
// Counts the message lines and their width, centring them when
// CenterMessages is set.
void MeasureMessage();
// The message lines in a box with its top-left corner at column, row (0 or
// less places it by itself); PopScreen takes it away.
void ShowMessage(int column, int row);
// ShowMessage, one key or button, and the box taken away again.
void MessageAndWait(int column, int row);

}  // namespace quire
