/*
 * Turns table rows into indented text lines in two passes: the first drops rows without text and
 * measures the widest cell of each column, the second writes the lines. When the columns with
 * their gaps and the indent exceed the limit, the cells are stacked instead. Widths are counted in
 * terminal columns, not bytes, and measuring and padding share one function so that the columns
 * line up.
 */
#include "epub/text_table.h"

#include <algorithm>
#include <cstdint>

#include "text/char_width.h"
#include "text/utf8_decode.h"

namespace quire::epub {
namespace {

const std::string_view Rule = "\xE2\x94\x80";  // a horizontal box line

}  // namespace

size_t DisplayWidth(std::string_view s) {
  size_t width = 0;
  for (size_t i = 0, length = 0; i < s.size(); i += length) {
    const char32_t unit = DecodeUtf8(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i, &length);
    // A malformed unit takes one column; characters of width 0 or less add nothing.
    const int cells = IsNotUtf8(unit) ? 1 : CharWidth(unit);
    if (cells > 0) width += static_cast<size_t>(cells);
  }
  return width;
}

std::vector<TextLine> LayOutTable(const std::vector<TableRow>& rows, size_t indent, size_t width) {
  std::vector<const TableRow*> kept;
  for (const TableRow& row : rows) {
    if (std::any_of(row.cells.begin(), row.cells.end(), [](const std::string& c) { return !c.empty(); })) {
      kept.push_back(&row);
    }
  }
  std::vector<size_t> widths;
  for (const TableRow* row : kept) {
    if (row->cells.size() > widths.size()) widths.resize(row->cells.size(), 0);
    for (size_t c = 0; c < row->cells.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(row->cells[c]));
  }
  size_t total = indent;
  // With indent 2 and widths 5 and 3, the total is 2 + 5 + 2 + 3 = 12, and a rule is 10 characters
  // long.
  for (size_t c = 0; c < widths.size(); ++c) total += widths[c] + (c > 0 ? 2 : 0);

  const std::string lead(indent, ' ');
  const auto line = [&](const std::string& text) {
    return TextLine{lead + text, static_cast<uint16_t>(std::min<size_t>(indent, UINT16_MAX)), false};
  };
  std::vector<TextLine> out;
  if (total <= width) {
    for (const TableRow* row : kept) {
      std::string text;
      size_t pad = 0;  // spaces owed before the next cell
      for (size_t c = 0; c < row->cells.size(); ++c) {
        if (c > 0) pad += 2;
        if (!row->cells[c].empty()) {
          text.append(pad, ' ');
          pad = 0;
          text += row->cells[c];
        }
        // The padding is written only once a later cell has text, so none trails at the end of a
        // line.
        pad += widths[c] - DisplayWidth(row->cells[c]);
      }
      out.push_back(line(text));
      if (row->header) {
        std::string rule;
        for (size_t i = indent; i < total; ++i) rule += Rule;
        out.push_back(line(rule));
      }
    }
    return out;
  }
  for (const TableRow* row : kept) {
    if (!out.empty()) out.push_back({});
    for (const std::string& cell : row->cells) {
      if (!cell.empty()) out.push_back(line(cell));
    }
  }
  return out;
}

}  // namespace quire::epub
