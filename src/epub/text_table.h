// A table's cells laid out as lines: aligned columns where they fit the
// width, else each cell on a line of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "epub/epub.h"

namespace quire::epub {

struct TableRow {
  std::vector<std::string> cells;  // each cell's text on one line, UTF-8
  bool header = false;             // every cell a th
};

// Columns two spaces apart, each as wide as its widest cell, a rule under
// a row of headers, every line led by `indent` spaces, when the widest row
// fits in `width` columns; otherwise each cell on a line of its own and a
// blank line between rows. Empty rows are left out.
std::vector<TextLine> LayOutTable(const std::vector<TableRow>& rows, size_t indent, size_t width);

// How many columns a terminal gives the text, by the widths of src/text/.
size_t DisplayWidth(std::string_view utf8);

}  // namespace quire::epub
