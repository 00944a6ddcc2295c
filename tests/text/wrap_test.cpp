/*
 * Checks how a line of text is split into rows of a given width, and how row starts are found
 * again later. RowsOf calls NextRow over and over, feeding each row's end back in as the next
 * start, and Shown turns those offsets into text that a table can state. Fixed tables give the
 * expected rows for single rules. Random lines then check what must hold for any input: no byte
 * lost or doubled, equal rows for equal widths, and the same row starts through RowCheckpoints and
 * RowStartAt. The last tests cover the limit on a row's bytes and which rows the checkpoints keep.
 */
#include "text/wrap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quire {
namespace {

// One row as text. The two strings together are all the bytes of the row, while columns counts
// only the shown part: "abcdefgh" with a hung tab has 8 columns.
struct ShownRow {
  std::string shown;
  std::string hung;  // past the right edge, not drawn
  int columns;
  bool operator==(const ShownRow&) const = default;
};

// Found by GoogleTest through the type's namespace, so a failed comparison prints the rows as text
// rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const ShownRow& r) {
  return out << "{\"" << r.shown << "\" + hung \"" << r.hung << "\", " << r.columns << " columns}";
}

// Splits the whole line. The row is added before the end is tested, so an empty line still gives
// one row. The loop ends only if NextRow moves forward on each call, even when the first character
// is wider than the page.
std::vector<Row> RowsOf(std::string_view line, const WrapRules& rules) {
  std::vector<Row> rows;
  for (size_t at = 0;;) {
    rows.push_back(NextRow(line, at, rules));
    if (rows.back().end >= line.size()) return rows;
    at = rows.back().end;
  }
}

std::vector<ShownRow> Shown(std::string_view line, const WrapRules& rules) {
  std::vector<ShownRow> shown;
  for (const Row& r : RowsOf(line, rules)) {
    // Cuts the row at shown_end: what lies before it is drawn, what lies from there to end hangs
    // past the edge.
    shown.push_back({std::string(line.substr(r.begin, r.shown_end - r.begin)),
                     std::string(line.substr(r.shown_end, r.end - r.shown_end)), r.columns});
  }
  return shown;
}

struct WrapCase {
  const char* what;
  std::string line;
  int width;
  std::vector<ShownRow> rows;
  // Last and with a default, so that only the cases about tabs drawn as glyphs or one-byte cells
  // need to give it.
  TextLayout layout = {};
};

// Columns are counted, not bytes or characters. With "hello", seven spaces and "world" at width
// 10, five spaces fill the row to 10 and two hang, so "world" starts the next row at its left
// edge. In "a\tb" the tab runs from column 1 to the stop at 8, and the b makes 9. In "ab 中文字" at
// width 6, 中 ends at column 5 and 文 would need 7, so the row breaks between them rather than at
// the earlier space.
TEST(NextRow, WrapsAsAReaderExpects) {
  const WrapCase cases[] = {
      {"empty line: one empty row", "", 10, {{"", "", 0}}},
      {"shorter than the page", "one two", 10, {{"one two", "", 7}}},
      {"exactly the width", "abcdefghij", 10, {{"abcdefghij", "", 10}}},
      {"after the space", "hello world", 10, {{"hello ", "", 6}, {"world", "", 5}}},
      {"spaces that fit stay on their row", "hello     world", 10, {{"hello     ", "", 10}, {"world", "", 5}}},
      {"spaces past the edge hang", "hello       world", 10, {{"hello     ", "  ", 10}, {"world", "", 5}}},
      {"a full row's following spaces hang", "abcdefghij   klm", 10, {{"abcdefghij", "   ", 10}, {"klm", "", 3}}},
      {"spaces at the line's end hang", "abcdefghij  ", 10, {{"abcdefghij", "  ", 10}}},
      {"indent is shown", "   abc def", 8, {{"   abc ", "", 7}, {"def", "", 3}}},
      {"a line of spaces", "            ", 10, {{"          ", "  ", 10}}},
      {"word longer than the page is cut",
       "abcdefghijklmnopqrstuvwxy",
       10,
       {{"abcdefghij", "", 10}, {"klmnopqrst", "", 10}, {"uvwxy", "", 5}}},
      {"long word after a short one",
       "ab cdefghijklm",
       5,
       {{"ab ", "", 3}, {"cdefg", "", 5}, {"hijkl", "", 5}, {"m", "", 1}}},
      {"after a hyphen", "a well-known word", 8, {{"a well-", "", 7}, {"known ", "", 6}, {"word", "", 4}}},
      {"no break after a hyphen after a space, nor at a row's start",
       "x -123456789",
       8,
       {{"x ", "", 2}, {"-1234567", "", 8}, {"89", "", 2}}},
      {"after a Unicode hyphen", "abc\u2010defgh", 6, {{"abc\u2010", "", 4}, {"defgh", "", 5}}},
      {"after a zero width space", "abcde\u200Bfghij", 8, {{"abcde\u200B", "", 5}, {"fghij", "", 5}}},
      {"Cyrillic words", "Война и мир", 6, {{"Война ", "", 6}, {"и мир", "", 5}}},
      {"Greek words", "σοφία και", 6, {{"σοφία ", "", 6}, {"και", "", 3}}},
      {"between two wide characters", "中文字符测试", 10, {{"中文字符测", "", 10}, {"试", "", 2}}},
      {"a wide character that misses the last column moves on",
       "中文字符测试",
       9,
       {{"中文字符", "", 8}, {"测试", "", 4}}},
      {"between two wide characters rather than at the space before",
       "ab 中文字",
       6,
       {{"ab 中", "", 5}, {"文字", "", 4}}},
      {"wide after narrow: no break between, so a cut", "abc中文", 4, {{"abc", "", 3}, {"中文", "", 4}}},
      {"narrow after wide: a cut", "ab中cd", 3, {{"ab", "", 2}, {"中c", "", 3}, {"d", "", 1}}},
      {"kana and Hangul", "ありがとう감사", 7, {{"ありが", "", 6}, {"とう감", "", 6}, {"사", "", 2}}},
      {"a wide character on a page of one column", "中a", 1, {{"中", "", 2}, {"a", "", 1}}},
      {"emoji", "ok \U0001F600\U0001F600", 4, {{"ok ", "", 3}, {"\U0001F600\U0001F600", "", 4}}},
      {"ZWJ sequence breaks as two wide characters",
       "abcdefgh\U0001F468\u200D\U0001F469",
       10,
       {{"abcdefgh\U0001F468\u200D", "", 10}, {"\U0001F469", "", 2}}},
      {"tab within the row", "a\tb", 10, {{"a\tb", "", 9}}},
      {"break after a tab", "ab\tcdefghij", 10, {{"ab\t", "", 8}, {"cdefghij", "", 8}}},
      {"a tab past the edge hangs", "abcdefgh\tij", 10, {{"abcdefgh", "\t", 8}, {"ij", "", 2}}},
      {"tab stops count from each row's left edge", "abcdefghij\tk", 10, {{"abcdefghij", "\t", 10}, {"k", "", 1}}},
      {"tab as a glyph is no space", "abc\tdef", 5, {{"abc\td", "", 5}, {"ef", "", 2}}, {.tab_stop = 0}},
      {"accent on the last column stays", "abcdefghie\u0301 x", 10, {{"abcdefghie\u0301", " ", 10}, {"x", "", 1}}},
      {"accent goes with its letter across a cut",
       "abcdefghijk\u0301",
       10,
       {{"abcdefghij", "", 10}, {"k\u0301", "", 1}}},
      {"accented word moves whole", "abcdef ge\u0301hij", 10, {{"abcdef ", "", 7}, {"ge\u0301hij", "", 5}}},
      {"a hyphen with a mark on it is no break", "abc-\u0301def", 6, {{"abc-\u0301de", "", 6}, {"f", "", 1}}},
      {"a space with a mark on it is no break", "ab \u0301cdef", 6, {{"ab \u0301cde", "", 6}, {"f", "", 1}}},
      {"marks at the line's start take no column", "\u0301abc", 3, {{"\u0301abc", "", 3}}},
      {"bytes that are no UTF-8 are a column each",
       "ab\xFF\xFE"
       "cd",
       3,
       {{"ab\xFF", "", 3},
        {"\xFE"
         "cd",
         "", 3}}},
      {"a control is a column",
       "ab\x1B"
       "cd",
       3,
       {{"ab\x1B", "", 3}, {"cd", "", 2}}},
      {"code page 437: a byte a cell",
       "caf\x82 ol\x82",
       5,
       {{"caf\x82 ", "", 5}, {"ol\x82", "", 3}},
       {.tab_stop = 0, .byte_cells = true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(c.line, {c.width, c.layout}), c.rows) << c.what;
  }
}

// A reading-width paragraph, the way the pager meets them.
TEST(NextRow, WrapsAParagraphAtForty) {
  // The first row stops at 37 columns because "worst" would bring it to 42. The space before it
  // still fits, so it is shown and counted rather than hung.
  const std::string line =
      "It was the best of times, it was the worst of times, it was the age of wisdom, it was the age of "
      "foolishness.";
  const std::vector<ShownRow> rows = {{"It was the best of times, it was the ", "", 37},
                                      {"worst of times, it was the age of ", "", 34},
                                      {"wisdom, it was the age of foolishness.", "", 38}};
  EXPECT_EQ(Shown(line, {40, {}}), rows);
}

// Lines put together from pieces that meet every rule.
std::string RandomLine(std::mt19937& random, size_t pieces) {
  // "\xE4\xB8" is the start of a three-byte character. No piece begins with a continuation byte,
  // so it stays malformed whatever follows it.
  static const char* const kPieces[] = {
      "a",          "word",   "longerwordthanmostpages",
      " ",          "   ",    "-",
      "well-known", "\t",     "Ж",
      "война",      "中",     "文字",
      "ありがとう", "\u0301", "e\u0301",
      "\u200B",     "\xFF",   "\xE4\xB8",
      "\U0001F600", "\u200D", "\x1B",
      "\u00AD",     "x -1",   "\u1161",
  };
  // The distribution includes both ends, hence the last index and not the size.
  std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
  std::string line;
  for (size_t k = 0; k < pieces; ++k) line += kPieces[pick(random)];
  return line;
}

// The line with every ASCII letter and digit written as a Cyrillic letter
// instead: the same units, one column each, which the wrap meets one by one
// rather than as runs of ASCII. `at` maps each byte offset of the line to the
// twin's.
std::string CyrillicTwin(std::string_view line, std::vector<size_t>* at) {
  std::string twin;
  at->clear();
  for (const char c : line) {
    // Noted before anything is added, so each entry is where the twin's bytes for this one begin.
    // For "a-b" the map is 0, 2, 3, 5.
    at->push_back(twin.size());
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      twin += "\xD0";
      // The second byte falls in 0xB0 to 0xBF, so it is a valid continuation after 0xD0. Several
      // letters may map to the same one, which does no harm, as only the width and the places to
      // break have to match.
      twin += static_cast<char>(0xB0 + (c % 16));
    } else {
      twin += c;
    }
  }
  // One entry more than the line has bytes, because the last row's end is the line's size and is
  // looked up too.
  at->push_back(twin.size());
  return twin;
}

// Wrapped from any row start, the rows are the ones wrapped from the line's
// start; every byte is on exactly one row; each row start is found again
// from any row start before it, directly or through checkpoints.
TEST(NextRow, AnyRowStartGivesTheRowsFromTheLineStart) {
  // A fixed seed, so that a failing line comes up again on the next run.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::string line = RandomLine(random, 1 + static_cast<size_t>(round % 60));
    // Width 1 is narrower than a wide character, which brings up the rows that stand past the
    // page.
    for (const int width : {1, 2, 3, 7, 40, 41, 80}) {
      const WrapRules rules{width, {}};
      const std::vector<Row> rows = RowsOf(line, rules);
      std::string joined;
      for (size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        // Joining the rows in order shows up a gap or an overlap between them when the result is
        // compared with the line.
        joined.append(line, r.begin, r.end - r.begin);
        ASSERT_LE(r.begin, r.shown_end);
        ASSERT_LE(r.shown_end, r.end);
        if (r.columns > width) {
          // Only a single unit wider than the page stands past it.
          ASSERT_EQ(UnitAt(std::string_view(line).substr(r.begin), 0, rules.layout).length, r.end - r.begin);
        }
        if (k + 1 < rows.size()) {
          ASSERT_EQ(rows[k + 1].begin, r.end) << line;
        }
        for (size_t j = k; j < rows.size(); ++j) {
          const Row again = NextRow(line, rows[j].begin, rules);
          ASSERT_EQ(again.end, rows[j].end);
          ASSERT_EQ(again.columns, rows[j].columns);
        }
      }
      ASSERT_EQ(joined, line) << "width " << width;

      std::vector<size_t> at;
      const std::string twin = CyrillicTwin(line, &at);
      const std::vector<Row> twin_rows = RowsOf(twin, rules);
      ASSERT_EQ(twin_rows.size(), rows.size()) << line;
      for (size_t k = 0; k < rows.size(); ++k) {
        // Byte offsets differ between the two lines, so the original's go through the map first.
        // Columns need no mapping, as each replaced letter is still one column.
        ASSERT_EQ(twin_rows[k].end, at[rows[k].end]) << line;
        ASSERT_EQ(twin_rows[k].shown_end, at[rows[k].shown_end]) << line;
        ASSERT_EQ(twin_rows[k].columns, rows[k].columns) << line;
      }

      // With a spacing of 3, rows 0, 3, 6 and so on should be kept.
      RowCheckpoints checkpoints(3);
      for (size_t k = 0; k < rows.size(); ++k) checkpoints.Passed(k, rows[k].begin);
      size_t row = 0;
      // Runs up to and including the line's size. The offset just past the last byte belongs to
      // the last row, since there is no later start to move on to.
      for (size_t offset = 0; offset <= line.size(); ++offset) {
        while (row + 1 < rows.size() && rows[row + 1].begin <= offset) ++row;
        const RowCheckpoints::Checkpoint from = checkpoints.AtOrBefore(offset);
        ASSERT_LE(from.start, offset);
        ASSERT_LE(from.row, row);
        ASSERT_EQ(rows[from.row].begin, from.start);
        // The checkpoint must be fewer than three rows back: for an offset in row 5 it has to be
        // row 3, as 2 + 3 is not above 5.
        ASSERT_GT(from.row + 3, row) << "a checkpoint left out";
        ASSERT_EQ(RowStartAt(line, from.start, offset, rules), rows[row].begin) << "offset " << offset;
        ASSERT_EQ(RowStartAt(line, 0, offset, rules), rows[row].begin) << "offset " << offset;
      }
    }
  }
}

// A run of spaces or of marks longer than RowBytesMost is cut there, so a
// piece of the line that long decides a row as the whole line does.
TEST(NextRow, ARowHoldsAtMostRowBytesMost) {
  // Spaces that follow a full row hang on it, so the width alone would put this whole run on the
  // first row. The 100 extra make sure that the limit is what ends it.
  const std::string spaces = "word" + std::string(RowBytesMost + 100, ' ') + "end";
  // Marks take no column, so here too the width never ends the row and only the byte limit can.
  std::string marks = "a";
  while (marks.size() < RowBytesMost + 50) marks += "\u0301";
  marks += "b";
  for (const std::string& line : {spaces, marks}) {
    const WrapRules rules{40, {}};
    const std::vector<Row> rows = RowsOf(line, rules);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].end - rows[0].begin, RowBytesMost);
    EXPECT_EQ(rows.back().end, line.size());
    for (const Row& r : rows) {
      EXPECT_LE(r.end - r.begin, RowBytesMost);
      // The piece keeps the line's beginning, so r.begin means the same place in both. Near the
      // end substr stops at the line's size, and the piece is then the whole line.
      const Row from_piece = NextRow(std::string_view(line).substr(0, r.begin + RowBytesMost), r.begin, rules);
      EXPECT_EQ(from_piece.end, r.end);
      EXPECT_EQ(from_piece.shown_end, r.shown_end);
      EXPECT_EQ(from_piece.columns, r.columns);
    }
  }
}

TEST(RowCheckpoints, KeepsEveryNthRowPassed) {
  RowCheckpoints checkpoints(2);
  // With nothing passed yet the answer is the line's start, which is a row start at any width.
  EXPECT_EQ(checkpoints.AtOrBefore(500).start, 0u);
  for (uint64_t row = 0; row < 7; ++row) checkpoints.Passed(row, row * 100);
  checkpoints.Passed(4, 400);  // passed again: kept once
  EXPECT_EQ(checkpoints.Last().row, 6u);
  EXPECT_EQ(checkpoints.Last().start, 600u);
  // Rows 0, 2, 4 and 6 are kept. Row 3 starts at 300 but is not among them, so 399 falls back to
  // row 2 at 200, while 400 is exactly where row 4 starts and finds it.
  EXPECT_EQ(checkpoints.AtOrBefore(399).row, 2u);
  EXPECT_EQ(checkpoints.AtOrBefore(399).start, 200u);
  EXPECT_EQ(checkpoints.AtOrBefore(400).row, 4u);
  EXPECT_EQ(checkpoints.AtOrBefore(10'000).start, 600u);
  checkpoints.Clear();
  EXPECT_EQ(checkpoints.Last().start, 0u);
}

}  // namespace
}  // namespace quire
