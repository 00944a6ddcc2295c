// A logical line (its bytes without the line end) wrapped into rows of a
// page `width` columns wide. A row breaks after a run of spaces (the spaces
// stay on the row they follow; those past the right edge hang there unseen,
// so no row starts with the spaces of a break), after a hyphen that neither
// starts the row nor follows a space, after a zero width space, and between
// two wide characters; a word longer than the page is cut after the last
// whole unit that fits, and a wide character that does not fit in the last
// column starts the next row. Every row starts at the left edge, and tabs
// count from it. Every byte of the line is on exactly one row, and a row
// never holds a unit only in part, but that no row holds more than
// RowBytesMost bytes: a longer run of spaces or of marks is cut there, even
// inside a character. A text file's lines are UTF-8 with tabs to every 8th
// column (the default layout); a code page 437 chapter wraps a byte a cell
// with its tab glyph (byte_cells, tab_stop 0).
//
// A row depends only on the bytes from its own start, never on the rows
// before it: wrapping forward from any row start gives the same rows as
// wrapping from the line's start. A pager that cannot afford to wrap a long
// line from its start every time keeps row starts as it passes them
// (RowCheckpoints, every 64th row, say); to go back to any place in the
// line it wraps forward from the last checkpoint before it (RowStartAt),
// which costs at most 64 rows. Rows need not be found from the whole line in
// memory: a piece of the line from a row's start on, of at least
// RowBytesMost bytes or to the line's end, decides the row.
//
//   for (size_t at = 0;;) {
//     const Row row = NextRow(line, at, rules);
//     Draw(line.substr(row.begin, row.shown_end - row.begin));
//     if (row.end == line.size()) break;
//     at = row.end;
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text_units.h"

namespace quire {

struct WrapRules {
  int width = 80;  // columns of the page, at least 1
  TextLayout layout;
};

// The most bytes a row holds: a longer run of spaces or of marks is cut
// there, so that a piece of this size always decides a row.
constexpr size_t RowBytesMost = 64 * 1024;

struct Row {
  size_t begin;      // its first byte
  size_t end;        // after its last byte: where the next row starts
  size_t shown_end;  // [begin, shown_end) is drawn; the spaces after hang
  int columns;       // columns drawn, at most the width (more only for a
                     // wide character on a page of one column)
};

// The row that starts at `row_start` of `text`: the line, or a piece of it
// that holds from row_start at least RowBytesMost bytes or everything to the
// line's end. An empty line is one empty row; for row_start at the end of a
// line that is not empty, the row is empty too.
Row NextRow(std::string_view text, size_t row_start, const WrapRules& rules);

// The start of the row that holds byte `offset` (the last row's start for
// the line's end), wrapping forward from `known_row_start`, a row start at
// or before it.
size_t RowStartAt(std::string_view line, size_t known_row_start, size_t offset, const WrapRules& rules);

// Every `every`th row start of one line, noted as rows are passed in order,
// to go back into a long line without wrapping it from its start.
class RowCheckpoints {
 public:
  explicit RowCheckpoints(uint64_t every = 64) : every_(every == 0 ? 1 : every) {}

  struct Checkpoint {
    uint64_t row;    // 0 is the line's first row
    uint64_t start;  // its first byte
  };

  // Row `row` starts at `start`; called for rows in order (rows between
  // checkpoints may be left out, never a checkpoint row).
  void Passed(uint64_t row, uint64_t start) {
    if (row % every_ == 0 && row / every_ == starts_.size()) starts_.push_back(start);
  }
  // The last checkpoint at or before `offset` (row 0 at 0 when none is).
  Checkpoint AtOrBefore(uint64_t offset) const;
  // How far the checkpoints reach: the last one.
  Checkpoint Last() const;
  void Clear() { starts_.clear(); }

 private:
  uint64_t every_;
  std::vector<uint64_t> starts_;  // starts_[k]: where row k * every_ starts
};

}  // namespace quire
