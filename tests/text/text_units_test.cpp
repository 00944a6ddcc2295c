/*
 * Checks how UnitAt splits text into the pieces a screen shows together, each with its byte
 * length, column width and kind. UnitsOf walks a whole string by calling UnitAt repeatedly,
 * dropping the bytes of each unit and carrying the column forward, and the table compares the
 * resulting lists. What the walk leaves out, the base character and the zero-width space flag, is
 * checked by a second test on single calls.
 */
#include "text/text_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8_decode.h"

namespace quire {
namespace {

// The parts of a TextUnit that the table compares. The defaulted equality lets whole vectors be
// matched at once.
struct Unit {
  size_t length;
  int width;
  UnitKind kind;
  bool operator==(const Unit&) const = default;
};

// The test library finds this operator and uses it to print both lists when a case fails. The kind
// appears as its number.
std::ostream& operator<<(std::ostream& out, const Unit& u) {
  return out << "{" << u.length << " bytes, " << u.width << " columns, kind " << static_cast<int>(u.kind) << "}";
}

// The text walked unit by unit from `column`.
std::vector<Unit> UnitsOf(std::string_view text, const TextLayout& layout, int column = 0) {
  std::vector<Unit> units;
  // The walk ends only because each unit takes at least one byte; a length of 0 would loop
  // forever.
  while (!text.empty()) {
    const TextUnit u = UnitAt(text, column, layout);
    units.push_back({u.length, u.width, u.kind});
    // Tabs depend on the column reached so far. In "a\tb" the letter moves it to 1, so the tab is
    // 8 - 1 = 7 wide.
    column += u.width;
    text.remove_prefix(u.length);
  }
  return units;
}

// One text and the units it must split into. Layout and column come last with defaults, so only
// the cases about tabs or byte cells spell them out.
struct UnitCase {
  const char* what;
  std::string text;
  std::vector<Unit> units;
  TextLayout layout = {};
  int column = 0;
};

constexpr auto Text = UnitKind::Text;
constexpr auto Space = UnitKind::Space;
constexpr auto Tab = UnitKind::Tab;
constexpr auto Hyphen = UnitKind::Hyphen;
constexpr auto Control = UnitKind::Control;
constexpr auto Bad = UnitKind::NotUtf8;
constexpr auto Marks = UnitKind::Marks;

TEST(UnitAt, WalksTextAsTheScreenShowsIt) {
  // Lengths are in bytes and include the marks that join: three jamo of 3 bytes make one unit of
  // 9. A joiner does not merge two emoji; its 3 bytes go to the first, giving 7. Bytes that are
  // not UTF-8 take one column each, even when they begin a valid character that is cut short. With
  // byte_cells, é's two bytes become two text units, and a tab with no stops is Text instead of
  // Control.
  const UnitCase cases[] = {
      {"ASCII word and space", "ab c", {{1, 1, Text}, {1, 1, Text}, {1, 1, Space}, {1, 1, Text}}},
      {"Cyrillic letters", "Жя", {{2, 1, Text}, {2, 1, Text}}},
      {"Greek with tonos", "ία", {{2, 1, Text}, {2, 1, Text}}},
      {"Hebrew letter with its point", "\u05D0\u05B4\u05D1", {{4, 1, Text}, {2, 1, Text}}},
      {"Arabic letter with fatha", "\u0628\u064E\u0627", {{4, 1, Text}, {2, 1, Text}}},
      {"CJK ideographs", "中文", {{3, 2, Text}, {3, 2, Text}}},
      {"kana", "あア", {{3, 2, Text}, {3, 2, Text}}},
      {"Hangul jamo join into one syllable", "\u1100\u1161\u11A8a", {{9, 2, Text}, {1, 1, Text}}},
      {"combining accent joins its letter", "e\u0301x", {{3, 1, Text}, {1, 1, Text}}},
      {"two marks on one letter", "a\u0301\u0323b", {{5, 1, Text}, {1, 1, Text}}},
      {"mark at the start stands on nothing", "\u0301ab", {{2, 0, Marks}, {1, 1, Text}, {1, 1, Text}}},
      {"byte order mark at the start", "\uFEFFa", {{3, 0, Marks}, {1, 1, Text}}},
      {"soft hyphen inside a word", "ab\u00ADc", {{1, 1, Text}, {3, 1, Text}, {1, 1, Text}}},
      {"mark on a space makes it no space", " \u0301a", {{3, 1, Text}, {1, 1, Text}}},
      {"mark on a hyphen makes it no hyphen", "-\u0301", {{3, 1, Text}}},
      {"ZWJ sequence: the joiner on the first emoji", "\U0001F468\u200D\U0001F469", {{7, 2, Text}, {4, 2, Text}}},
      {"a flag: two regional indicators, one unit", "\U0001F1EB\U0001F1F7", {{8, 2, Text}}},
      {"a third regional indicator starts a flag of its own",
       "\U0001F1EB\U0001F1F7\U0001F1EA",
       {{8, 2, Text}, {4, 2, Text}}},
      {"emoji with skin tone: two wide units", "\U0001F44D\U0001F3FB", {{4, 2, Text}, {4, 2, Text}}},
      {"text heart with the emoji selector", "\u2764\uFE0F", {{6, 1, Text}}},
      {"hyphens", "-\u2010", {{1, 1, Hyphen}, {3, 1, Hyphen}}},
      {"tab to the next stop", "a\tb", {{1, 1, Text}, {1, 7, Tab}, {1, 1, Text}}},
      {"tab from column 5", "\t", {{1, 3, Tab}}, {}, 5},
      {"tab on a stop of 4", "\t", {{1, 3, Tab}}, {.tab_stop = 4}, 5},
      {"tab at a stop reaches the next", "\t", {{1, 8, Tab}}, {}, 8},
      {"tab as a glyph", "\t", {{1, 1, Control}}, {.tab_stop = 0}},
      {"escape and C1 NEL", "\x1B[\xC2\x85", {{1, 1, Control}, {1, 1, Text}, {2, 1, Control}}},
      {"delete", "\x7F", {{1, 1, Control}}},
      {"bytes that are no UTF-8", "\xFF\xC3z", {{1, 1, Bad}, {1, 1, Bad}, {1, 1, Text}}},
      {"overlong slash", "\xC0\xAF", {{1, 1, Bad}, {1, 1, Bad}}},
      {"surrogate", "\xED\xA0\x80", {{1, 1, Bad}, {1, 1, Bad}, {1, 1, Bad}}},
      {"character cut short", "\xE4\xB8", {{1, 1, Bad}, {1, 1, Bad}}},
      {"a mark after a bad byte stands on its U+FFFD", "\xFF\u0301", {{3, 1, Bad}}},
      {"code page 437 bytes, a cell each",
       "\xC3\xA9 \t-",
       {{1, 1, Text}, {1, 1, Text}, {1, 1, Space}, {1, 1, Text}, {1, 1, Hyphen}},
       {.tab_stop = 0, .byte_cells = true}},
      {"code page 437 tab to a stop", "\x82\t", {{1, 1, Text}, {1, 7, Tab}}, {.byte_cells = true}},
  };
  for (const auto& c : cases) EXPECT_EQ(UnitsOf(c.text, c.layout, c.column), c.units) << c.what;
}

TEST(UnitAt, ReportsTheBaseAndAZeroWidthSpaceAtTheEnd) {
  // The zero-width space adds its 3 bytes to the letter's 1 and is reported by the flag. The
  // accent below also joins its letter but must leave the flag unset.
  const TextUnit word_end = UnitAt("a\u200Bb", 0, {});
  EXPECT_EQ(word_end.base, U'a');
  EXPECT_EQ(word_end.length, 4u);
  EXPECT_TRUE(word_end.zero_width_space_after);
  const TextUnit accent = UnitAt("e\u0301", 0, {});
  EXPECT_EQ(accent.base, U'e');
  EXPECT_FALSE(accent.zero_width_space_after);
  // The base of a byte that is not UTF-8 still tells which byte it was, as an offset from NotUtf8.
  EXPECT_EQ(UnitAt("\xFE", 0, {}).base, NotUtf8 + 0xFE);
}

}  // namespace
}  // namespace quire
