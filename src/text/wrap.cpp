#include "text/wrap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "text/char_width.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quire {
namespace {

bool IsPlain(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

// How many of the first `most` bytes are printable ASCII (space to '~'):
// each one a unit of one column.
size_t PlainRun(const char* s, size_t most) {
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i below_space = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  for (; k + 16 <= most; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
    // Signed: bytes from 0x80 up are below 0x1F too.
    const __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, del), _mm_cmpgt_epi8(bytes, below_space));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(plain));
    if (mask != 0xFFFF) return k + static_cast<size_t>(__builtin_ctz(~mask));
  }
#endif
  while (k < most && IsPlain(static_cast<unsigned char>(s[k]))) ++k;
  return k;
}

// Where a row of printable ASCII, the first `size` bytes of s, may break:
// after the last space, or after the last hyphen with no space before it
// that is not the row's first byte. Returns the bytes before the break, 0
// for none.
size_t LastAsciiBreak(const char* s, size_t size) {
  const auto breaks_after = [s](size_t i) { return s[i] == ' ' || (i > 0 && s[i - 1] != ' '); };
  size_t end = size;
#if defined(__SSE2__)
  for (; end >= 16; end -= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + end - 16));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')))));
    while (mask != 0) {
      const unsigned bit = 31u - static_cast<unsigned>(__builtin_clz(mask));
      const size_t i = end - 16 + bit;
      if (breaks_after(i)) return i + 1;
      mask &= ~(1u << bit);
    }
  }
#endif
  while (end-- > 0) {
    if ((s[end] == ' ' || s[end] == '-') && breaks_after(end)) return end + 1;
  }
  return 0;
}

// For each code point below U+0800 (the characters of two bytes), whether
// it takes one column and is no mark: a bit each, made on first use.
struct TwoByteSingles {
  std::array<uint8_t, 0x800 / 8> bits{};
  // Whether every character that starts with CE, CF, D0 or D1 is one
  // (Greek and Cyrillic), so that 16 bytes can be looked at at once.
  bool greek_and_cyrillic = false;
};

const TwoByteSingles& TwoByteSinglesTable() {
  static const TwoByteSingles table = [] {
    TwoByteSingles t;
    for (char32_t code = 0x80; code < 0x800; ++code) {
      if (CharWidth(code) == 1) t.bits[code >> 3] = static_cast<uint8_t>(t.bits[code >> 3] | 1u << (code & 7));
    }
    // CE 80 is U+0380; D1 BF is U+047F.
    t.greek_and_cyrillic = true;
    for (char32_t code = 0x380; code < 0x480; ++code) {
      t.greek_and_cyrillic = t.greek_and_cyrillic && CharWidth(code) == 1;
    }
    return t;
  }();
  return table;
}

// Whether `s` (n > 0 bytes) starts with a character of two bytes that takes
// one column and is no mark: a Latin, Greek, Cyrillic, Armenian, Hebrew or
// Arabic letter, say.
bool TwoByteSingleAt(const unsigned char* s, size_t n, const TwoByteSingles& singles) {
  if (s[0] < 0xC2 || s[0] > 0xDF || n < 2 || (s[1] & 0xC0) != 0x80) return false;
  const unsigned code = (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
  return (singles.bits[code >> 3] >> (code & 7)) & 1;
}

#if defined(__SSE2__)
// Printable ASCII and Greek and Cyrillic letters, 16 bytes (17 when the
// last leads a letter) at `s`, n >= 17 of them: their bytes, 0 where they
// are not all such; *columns their characters.
size_t GreekAndCyrillicBlock(const unsigned char* s, int* columns) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i plain =
      _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)), _mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x1F)));
  const __m128i continuation = _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xC0))),
                                              _mm_set1_epi8(static_cast<char>(0x80)));
  // CE, CF, D0 and D1 are the bytes 11001110, 11001111, 11010000, 11010001:
  // less 0xCE, 0 to 3.
  const __m128i lead = _mm_cmpeq_epi8(
      _mm_max_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xCE))), _mm_set1_epi8(3)), _mm_set1_epi8(3));
  const auto plain_mask = static_cast<unsigned>(_mm_movemask_epi8(plain));
  const auto continuation_mask = static_cast<unsigned>(_mm_movemask_epi8(continuation));
  const auto lead_mask = static_cast<unsigned>(_mm_movemask_epi8(lead));
  if ((plain_mask | continuation_mask | lead_mask) != 0xFFFF) return 0;
  // Each lead has its continuation byte right after it, and no other byte
  // continues.
  if (((lead_mask << 1) & 0xFFFF) != continuation_mask) return 0;
  // The continuation bytes counted: 1 each, summed in two halves.
  const __m128i sums = _mm_sad_epu8(_mm_and_si128(continuation, _mm_set1_epi8(1)), _mm_setzero_si128());
  *columns = 16 - _mm_cvtsi128_si32(sums) - _mm_extract_epi16(sums, 4);
  if ((lead_mask & 0x8000) == 0) return 16;
  return (s[16] & 0xC0) == 0x80 ? 17 : 0;
}
#endif

// How many of the first n bytes are characters of one column each, each a
// unit alone, as many as fit in `room` columns (*columns of them): printable
// ASCII, and in UTF-8 the letters of two bytes. The last one is left out
// where the character after it may be a mark standing on it. Spaces and
// hyphens are among them; a tab (with tab stops) never is.
size_t RunOfSingles(const char* text, size_t n, int room, const TextLayout& layout, int* columns) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t k = 0;
  int c = 0;
  if (layout.byte_cells) {
    const size_t most = std::min(n, static_cast<size_t>(room));
    while (k < most && !(s[k] == '\t' && layout.tab_stop > 0)) ++k;
    *columns = static_cast<int>(k);
    return k;
  }
  const TwoByteSingles& singles = TwoByteSinglesTable();
  size_t last = 0;  // bytes of the last character taken
  while (c < room && k < n) {
    if (IsPlain(s[k])) {
      // A long run of ASCII at once, a lone space or full stop at once.
      const size_t m =
          k + 1 < n && IsPlain(s[k + 1]) ? PlainRun(text + k, std::min(n - k, static_cast<size_t>(room - c))) : 1;
      k += m;
      c += static_cast<int>(m);
      last = 1;
      continue;
    }
#if defined(__SSE2__)
    if (singles.greek_and_cyrillic && n - k >= 17) {
      int block_columns = 0;
      const size_t m = GreekAndCyrillicBlock(s + k, &block_columns);
      if (m > 0 && block_columns <= room - c) {
        last = (s[k + m - 2] & 0xE0) == 0xC0 ? 2 : 1;
        k += m;
        c += block_columns;
        continue;
      }
    }
#endif
    if (!TwoByteSingleAt(s + k, n - k, singles)) break;
    k += 2;
    ++c;
    last = 2;
  }
  if (k > 0 && k < n && s[k] >= 0x80 && !TwoByteSingleAt(s + k, n - k, singles)) {
    k -= last;
    --c;
  }
  *columns = c;
  return k;
}

// The columns of n bytes of a run of singles.
int ColumnsOf(const char* s, size_t n, const TextLayout& layout) {
  if (layout.byte_cells) return static_cast<int>(n);
  int continuations = 0;
  for (size_t i = 0; i < n; ++i) continuations += (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
  return static_cast<int>(n) - continuations;
}

struct Break {
  size_t end = 0;  // 0: none yet (a row is never empty)
  int columns = 0;
};

// A row counted from its start: where it ends, where what is drawn ends,
// and the columns drawn.
struct RowEnds {
  size_t end = 0;
  size_t shown = 0;
  int columns = 0;
};

// A row of printable ASCII with a printable byte after it, the common
// case, found from its bytes alone; nothing when the row needs its units.
std::optional<RowEnds> PlainAsciiRow(const char* s, size_t n, int width) {
  const auto page = static_cast<size_t>(width);
  if (n <= page || PlainRun(s, page + 1) != page + 1) return std::nullopt;
  if (s[page] != ' ') {
    const size_t end = LastAsciiBreak(s, page);
    return end > 0 ? RowEnds{end, end, static_cast<int>(end)} : RowEnds{page, page, width};
  }
  size_t end = page + 1;
  while (end < n && s[end] == ' ') ++end;
  // Else a tab hangs too, or a mark stands on the last space.
  if (end == n || static_cast<unsigned char>(s[end]) < 0x80) {
    if (end == n || s[end] != '\t') return RowEnds{end, page, width};
  }
  return std::nullopt;
}

// The last break among the k bytes of a run of singles that take
// run_columns: after a space, or after a hyphen that follows a character
// (first_hyphen_breaks: whether one at the run's start does). Its end is
// counted from the run's start, its columns are the run's before it.
std::optional<Break> LastBreakInRun(const char* run, size_t k, int run_columns, bool first_hyphen_breaks,
                                    const TextLayout& layout) {
  for (size_t j = k; j-- > 0;) {
    if (run[j] == ' ' || (run[j] == '-' && (j > 0 ? run[j - 1] != ' ' : first_hyphen_breaks))) {
      const size_t tail = k - j - 1;
      const int tail_columns =
          run_columns == static_cast<int>(k) ? static_cast<int>(tail) : ColumnsOf(run + j + 1, tail, layout);
      return Break{j + 1, run_columns - tail_columns};
    }
  }
  return std::nullopt;
}

// Where the spaces and tabs from `pos` on end.
size_t SpacesEnd(const char* s, size_t pos, size_t n, int col, const TextLayout& layout) {
  while (pos < n) {
    const TextUnit next = UnitAt(std::string_view(s + pos, n - pos), col, layout);
    if (next.kind != UnitKind::Space && next.kind != UnitKind::Tab) break;
    pos += next.length;
  }
  return pos;
}

// A row of at most n bytes from `s`, unit by unit.
RowEnds RowByUnits(const char* s, size_t n, int width, const TextLayout& layout) {
  int col = 0;
  size_t pos = 0;
  Break brk;
  bool after_space = false;  // the unit before is a space or a tab
  bool after_wide = false;   // the unit before is two columns wide
  while (pos < n) {
    // Characters of one column that are units alone, as many as fit: the
    // only breaks among them are after spaces and hyphens, bytes that stand
    // for themselves in UTF-8 too. Counted back from the run's end, columns
    // are bytes less continuation bytes.
    int run_columns = 0;
    const size_t k = RunOfSingles(s + pos, n - pos, width - col, layout, &run_columns);
    if (k > 0) {
      if (const auto found = LastBreakInRun(s + pos, k, run_columns, pos > 0 && !after_space, layout)) {
        brk = {pos + found->end, col + found->columns};
      }
      after_space = s[pos + k - 1] == ' ';
      after_wide = false;
      col += run_columns;
      pos += k;
      continue;
    }

    // The row is full and the next unit no space: it takes a column (marks
    // are never a unit's start but the row's), so it starts the next row;
    // after a wide character it may be wide, and a break before it.
    if (col == width && s[pos] != ' ' && s[pos] != '\t' && !after_wide) {
      return brk.end > 0 ? RowEnds{brk.end, brk.end, brk.columns} : RowEnds{pos, pos, col};
    }
    const TextUnit unit = UnitAt(std::string_view(s + pos, n - pos), col, layout);
    if (unit.kind == UnitKind::Space || unit.kind == UnitKind::Tab) {
      if (col + unit.width <= width) {
        col += unit.width;
        pos += unit.length;
        brk = {pos, col};
        after_space = true;
        after_wide = false;
        continue;
      }
      // Past the edge: this space and the ones after it hang on the row.
      return RowEnds{SpacesEnd(s, pos + unit.length, n, col, layout), pos, col};
    }
    const bool wide = unit.width == 2;
    if (wide && after_wide) brk = {pos, col};
    if (col + unit.width > width) {
      if (pos == 0) return RowEnds{unit.length, unit.length, unit.width};  // wider than the page
      if (brk.end > 0) return RowEnds{brk.end, brk.end, brk.columns};
      return RowEnds{pos, pos, col};
    }
    col += unit.width;
    pos += unit.length;
    if ((unit.kind == UnitKind::Hyphen && pos > unit.length && !after_space) || unit.zero_width_space_after) {
      brk = {pos, col};
    }
    after_space = false;
    after_wide = wide;
  }
  return RowEnds{n, n, col};
}

}  // namespace

Row NextRow(std::string_view text, size_t row_start, const WrapRules& rules) {
  const size_t n = std::min(text.size() - std::min(row_start, text.size()), RowBytesMost);
  const char* s = text.data() + row_start;
  const int width = std::max(rules.width, 1);
  const std::optional<RowEnds> plain = PlainAsciiRow(s, n, width);
  const RowEnds ends = plain ? *plain : RowByUnits(s, n, width, rules.layout);
  return Row{row_start, row_start + ends.end, row_start + ends.shown, ends.columns};
}

size_t RowStartAt(std::string_view line, size_t known_row_start, size_t offset, const WrapRules& rules) {
  size_t at = known_row_start;
  for (;;) {
    const Row row = NextRow(line, at, rules);
    if (row.end > offset || row.end >= line.size()) return at;
    at = row.end;
  }
}

RowCheckpoints::Checkpoint RowCheckpoints::AtOrBefore(uint64_t offset) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  if (it == starts_.begin()) return {0, 0};
  const auto k = static_cast<size_t>(it - starts_.begin() - 1);
  return {k * every_, starts_[k]};
}

RowCheckpoints::Checkpoint RowCheckpoints::Last() const {
  if (starts_.empty()) return {0, 0};
  return {(starts_.size() - 1) * every_, starts_.back()};
}

}  // namespace quire
