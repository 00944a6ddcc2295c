#include "epub/text_table.h"

#include <algorithm>
#include <cstdint>

namespace quire::epub {
namespace {

size_t Width(uint32_t c) {
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
      (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF) {
    return 0;
  }
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) || (c >= 0xAC00 && c <= 0xD7A3) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) ||
      (c >= 0x20000 && c <= 0x3FFFD)) {
    return 2;
  }
  return 1;
}

const std::string_view Rule = "\xE2\x94\x80";  // a horizontal box line

}  // namespace

size_t DisplayWidth(std::string_view s) {
  size_t width = 0;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    length = std::min(length, s.size() - i);
    uint32_t c = length == 1 ? b : b & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    width += Width(c);
    i += length;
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
