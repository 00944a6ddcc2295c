/*
 * Checks how many columns a code point takes: 0 for marks and format characters, 1 or 2 for shown
 * ones, and WidthControl for controls. A hand-written table pins CharWidth for one or more members
 * of each kind. A sweep of the whole code space then holds CharWidth to CharWidthFromRuns. The two
 * need each other, since the sweep still passes when both lookups share a mistake, and the table
 * only catches that at the code points it names. The last test pins the version string, so moving
 * to other Unicode data means changing it here too.
 */
#include "text/char_width.h"

#include <gtest/gtest.h>

#include "text/utf8_decode.h"

namespace quire {
namespace {

struct WidthCase {
  const char* what;
  char32_t code;
  int width;
};

TEST(CharWidth, OfEachScriptAndKind) {
  // Several rows are neighbours that must differ: U+2705 takes 2 columns but U+2764 takes 1, and
  // fullwidth Latin takes 2 while halfwidth katakana takes 1. The jamo rows let a syllable spelled
  // in parts add up like a whole one: 2 for the leading consonant, 0 for the vowel and 0 for the
  // final make 2.
  const WidthCase cases[] = {
      {"Latin letter", U'A', 1},
      {"space", U' ', 1},
      {"tilde, the last printable ASCII", U'~', 1},
      {"no-break space", U'\u00A0', 1},
      {"Latin with acute", U'é', 1},
      {"Cyrillic capital", U'Ж', 1},
      {"Cyrillic small", U'я', 1},
      {"Cyrillic combining titlo", U'\u0483', 0},
      {"Greek capital", U'Ω', 1},
      {"Greek small with tonos", U'ί', 1},
      {"Armenian", U'Ա', 1},
      {"Georgian", U'ა', 1},
      {"Hebrew letter", U'א', 1},
      {"Hebrew point hiriq", U'\u05B4', 0},
      {"Arabic letter", U'ا', 1},
      {"Arabic fatha", U'\u064E', 0},
      {"Turkish dotless i", U'ı', 1},
      {"CJK ideograph", U'中', 2},
      {"CJK extension A", U'\u3400', 2},
      {"CJK extension B, plane 2", U'\U00020000', 2},
      {"unassigned in plane 3, wide by default", U'\U0003FFFD', 2},
      {"ideographic space", U'\u3000', 2},
      {"fullwidth Latin", U'Ａ', 2},
      {"halfwidth katakana", U'ｶ', 1},
      {"hiragana", U'あ', 2},
      {"katakana", U'ア', 2},
      {"wide combining kana voicing mark", U'\u3099', 0},
      {"Hangul syllable", U'가', 2},
      {"Hangul leading consonant jamo", U'\u1100', 2},
      {"Hangul medial vowel jamo", U'\u1161', 0},
      {"Hangul final consonant jamo", U'\u11A8', 0},
      {"Hangul last final jamo", U'\u11FF', 0},
      {"combining acute", U'\u0301', 0},
      {"combining enclosing circle", U'\u20DD', 0},
      {"zero width space", U'\u200B', 0},
      {"zero width non-joiner", U'\u200C', 0},
      {"zero width joiner", U'\u200D', 0},
      {"left-to-right mark", U'\u200E', 0},
      {"right-to-left override", U'\u202E', 0},
      {"word joiner", U'\u2060', 0},
      {"soft hyphen", U'\u00AD', 0},
      {"byte order mark", U'\uFEFF', 0},
      {"text presentation selector", U'\uFE0E', 0},
      {"emoji presentation selector", U'\uFE0F', 0},
      {"variation selector 17", U'\U000E0100', 0},
      {"grinning face", U'\U0001F600', 2},
      {"thumbs up", U'\U0001F44D', 2},
      {"skin tone modifier", U'\U0001F3FB', 2},
      {"check mark button, emoji by default", U'\u2705', 2},
      {"watch, emoji by default", U'\u231A', 2},
      {"heavy black heart, text by default", U'\u2764', 1},
      {"NUL", U'\0', WidthControl},
      {"tab", U'\t', WidthControl},
      {"escape", U'\x1B', WidthControl},
      {"unit separator", U'\x1F', WidthControl},
      {"delete", U'\x7F', WidthControl},
      {"first C1 control", U'\u0080', WidthControl},
      {"last C1 control", U'\u009F', WidthControl},
      {"unassigned", U'\u0378', 1},
      {"private use", U'\uE000', 1},
      {"supplementary private use", U'\U000F0000', 1},
      {"last code point", U'\U0010FFFF', 1},
      {"a byte that is not UTF-8, shown as U+FFFD", NotUtf8 + 0xFF, 1},
      {"replacement character", U'\uFFFD', 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CharWidth(c.code), c.width) << c.what;
}

// The BMP's two-level table and the table of runs are written side by side
// by the generator; every code point must read alike from both.
TEST(CharWidth, FastTableAgreesWithTheRuns) {
  // The bound is inclusive so that the last code point is compared, and surrogate values are swept
  // as plain numbers.
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    // ASSERT stops at the first mismatch, where EXPECT could print over a million. The cast makes
    // the code point print as a number.
    ASSERT_EQ(CharWidth(code), CharWidthFromRuns(code)) << std::hex << static_cast<unsigned>(code);
  }
}

TEST(CharWidth, NamesItsUnicodeVersion) { EXPECT_EQ(CharWidthVersion(), "15.0.0"); }

}  // namespace
}  // namespace quire
