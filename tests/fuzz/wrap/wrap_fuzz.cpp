// Wrapping any bytes into rows. Input: one byte for the page's width, one
// for the layout (tab stop, UTF-8 or a cell a byte), then the line.
//
// Properties: the line is read only within its bytes (it lies in a buffer
// of its own size, for the sanitizer to see); the rows follow one another
// from the line's start to its end, none empty but the one row of an empty
// line; a row's columns are its shown units' widths and never more than
// the page but for one unit wider than it, and what hangs past the edge is
// spaces and tabs only; a piece of RowBytesMost bytes from a row's start
// gives the same row; and the row start found for a byte from any earlier
// row start, or through checkpoints, is the start of the row it is on.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "text/text_units.h"
#include "text/wrap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quire::fuzz::Choices choices(data, size);
  quire::WrapRules rules;
  rules.width = 1 + choices.Byte() % 120;
  const uint8_t layout = choices.Byte();
  rules.layout.tab_stop = layout % 9;
  rules.layout.byte_cells = (layout & 0x80) != 0;
  const std::string_view rest = choices.Rest();
  const auto bytes = std::make_unique<char[]>(rest.size());
  std::copy(rest.begin(), rest.end(), bytes.get());
  const std::string_view line(bytes.get(), rest.size());

  std::vector<quire::Row> rows;
  quire::RowCheckpoints checkpoints(4);
  for (size_t at = 0;;) {
    const quire::Row row = quire::NextRow(line, at, rules);
    FUZZ_CHECK(row.begin == at, "row %zu starts at %zu, not where the one before ended", rows.size(), row.begin);
    FUZZ_CHECK(row.begin <= row.shown_end && row.shown_end <= row.end && row.end <= line.size(),
               "row %zu is %zu..%zu..%zu of %zu bytes", rows.size(), row.begin, row.shown_end, row.end, line.size());
    FUZZ_CHECK(row.end > row.begin || line.empty(), "row %zu is empty", rows.size());
    FUZZ_CHECK(row.end - row.begin <= quire::RowBytesMost, "row %zu holds %zu bytes", rows.size(), row.end - row.begin);

    int columns = 0;
    size_t units = 0;
    for (size_t pos = row.begin; pos < row.shown_end; ++units) {
      const quire::TextUnit unit = quire::UnitAt(line.substr(pos, row.shown_end - pos), columns, rules.layout);
      columns += unit.width;
      pos += unit.length;
      FUZZ_CHECK(pos <= row.shown_end, "row %zu ends inside a unit", rows.size());
    }
    FUZZ_CHECK(columns == row.columns, "row %zu says %d columns, its units take %d", rows.size(), row.columns, columns);
    FUZZ_CHECK(columns <= rules.width || units == 1, "row %zu is %d columns on a page of %d", rows.size(), columns,
               rules.width);
    for (size_t pos = row.shown_end; pos < row.end;) {
      const quire::TextUnit unit = quire::UnitAt(line.substr(pos, row.end - pos), columns, rules.layout);
      FUZZ_CHECK(unit.kind == quire::UnitKind::Space || unit.kind == quire::UnitKind::Tab,
                 "row %zu hangs a unit that is no space at %zu", rows.size(), pos);
      pos += unit.length;
    }

    const std::string_view piece = line.substr(0, std::min(line.size(), at + quire::RowBytesMost));
    const quire::Row from_piece = quire::NextRow(piece, at, rules);
    FUZZ_CHECK(from_piece.end == row.end && from_piece.shown_end == row.shown_end && from_piece.columns == row.columns,
               "row %zu reads otherwise from a piece of the line", rows.size());

    checkpoints.Passed(rows.size(), row.begin);
    rows.push_back(row);
    if (row.end >= line.size()) break;
    at = row.end;
  }

  // Row starts found again for a few bytes spread over the line.
  const size_t step = std::max<size_t>(1, line.size() / 16);
  size_t on = 0;
  for (size_t offset = 0; offset <= line.size(); offset += step) {
    while (on + 1 < rows.size() && rows[on + 1].begin <= offset) ++on;
    const size_t from = rows[on / 2].begin;
    FUZZ_CHECK(quire::RowStartAt(line, from, offset, rules) == rows[on].begin,
               "byte %zu found on a row other than row %zu", offset, on);
    const auto checkpoint = checkpoints.AtOrBefore(offset);
    FUZZ_CHECK(checkpoint.row <= on && rows[checkpoint.row].begin == checkpoint.start,
               "the checkpoint for byte %zu is not a row start before it", offset);
    FUZZ_CHECK(quire::RowStartAt(line, checkpoint.start, offset, rules) == rows[on].begin,
               "byte %zu found from its checkpoint on a row other than row %zu", offset, on);
  }
  return 0;
}
