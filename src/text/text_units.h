// A line of text as the units a screen shows: a character with the
// zero-width marks and format characters after it (an accent written after
// its letter, a joiner, a variation selector), one or two columns wide, or
// a tab that reaches the next tab stop. A unit is what goes into a cell (or
// two cells, or a tab's run of cells) and what a row is never cut inside.
//
// Zero-width characters at the very start of the text have no character to
// stand on: they make a unit of their own, 0 columns wide, which a screen
// shows as nothing (a byte order mark, say) and which keeps their bytes on
// the row. A byte that is not UTF-8 is a character of its own, shown as
// U+FFFD. A control character is a unit of one column, for the caller to
// show as a picture of itself: it is never sent to a terminal as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quire {

// How a text's bytes become units.
struct TextLayout {
  // A tab reaches the next multiple of this many columns; 0 shows a tab as
  // a one-column glyph like any control (a book's chapters keep theirs).
  int tab_stop = 8;
  // Every byte is one cell of its own (a code page 437 chapter) instead of
  // UTF-8.
  bool byte_cells = false;
};

enum class UnitKind : uint8_t {
  Text,     // a character and its marks
  Space,    // a lone U+0020
  Tab,      // a lone tab, tab_stop > 0
  Hyphen,   // a lone '-' or U+2010
  Control,  // C0, DEL or C1 (with any marks after it)
  NotUtf8,  // a byte that is no UTF-8, shown as U+FFFD (with any marks after it)
  Marks,    // zero-width characters with nothing before them to stand on
};

struct TextUnit {
  size_t length;  // bytes
  char32_t base;  // the first character (a NotUtf8 unit, see utf8_decode.h)
  uint8_t width;  // columns
  UnitKind kind;
  bool zero_width_space_after;  // ends in U+200B, where a line may break
};

// The unit at the start of `text` (not empty), which stands at `column`
// from the row's left edge (a tab's width depends on it).
TextUnit UnitAt(std::string_view text, int column, const TextLayout& layout);

}  // namespace quire
