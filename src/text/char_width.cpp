/*
 * Finds a character's column count by two routes: code points below 0x10000 read a packed
 * two-level table, higher ones binary-search the sorted runs, where a code in no run takes one
 * column.
 */
#include "text/char_width.h"

#include <algorithm>
#include <cstdint>

#include "text/utf8_decode.h"

namespace quire {
namespace {

struct WidthRange {
  char32_t first;
  char32_t last;
  int width;
};

#include "text/unicode_width.inc"

// The BMP table's 2-bit codes: widths 0, 1, 2, and 3 for a control.
constexpr int WidthOfCode[4] = {0, 1, 2, WidthControl};

}  // namespace

int CharWidthBeyondAscii(char32_t code) {
  if (code < 0x10000) {
    // Each byte packs four codes, lowest bits first: 0x4E01 takes byte 0 of its block, shifted by
    // 2.
    const uint8_t packed = BmpBlocks[BmpBlockOf[code >> 8]][(code & 0xFF) >> 2];
    return WidthOfCode[(packed >> (2 * (code & 3))) & 3];
  }
  return CharWidthFromRuns(code);
}

int CharWidthFromRuns(char32_t code) {
  if (IsNotUtf8(code)) return 1;
  const auto* end = std::end(WidthRanges);
  const auto* it =
      std::upper_bound(std::begin(WidthRanges), end, code, [](char32_t c, const WidthRange& r) { return c < r.first; });
  if (it == std::begin(WidthRanges)) return 1;
  --it;
  return code <= it->last ? it->width : 1;
}

std::string_view CharWidthVersion() { return UnicodeWidthVersion; }

}  // namespace quire
