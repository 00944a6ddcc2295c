/*
 * Checks case folding for whole UTF-8 strings and for single characters. The table of examples
 * goes through CaseFoldUtf8; the other tests call CaseFold, which fills the caller's array of
 * MostFolded characters and returns how many it wrote. ForEachFoldingCharacter supplies the list
 * of characters that change, and CaseFold must agree with each entry. Bytes that are not UTF-8
 * travel as NotUtf8 plus the byte and must come back unchanged.
 */
#include "text/case_fold.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/utf8_decode.h"

namespace quire {
namespace {

struct FoldCase {
  const char* what;
  std::string text;
  std::string folded;
};

TEST(CaseFold, FoldsEachScriptAsUnicodeSays) {
  // A hex escape takes in every hex digit after it, so "\xFF" and the "B" that follows have to be
  // separate literals.
  const FoldCase cases[] = {
      {"ASCII", "Hello, WORLD 42", "hello, world 42"},
      {"Cyrillic", "ВОЙНА И МИР, Ёлка", "война и мир, ёлка"},
      {"Cyrillic rounded ve", "\u1C80", "в"},
      {"Greek with accents", "ΣΟΦΊΑ Ἀθήνα", "σοφία ἀθήνα"},
      {"Greek small letter with a mark, in full", "\u1FC6", "\u03B7\u0342"},
      {"Greek final sigma", "ὁδός", "ὁδόσ"},
      {"Greek with three folded", "\u0390", "\u03B9\u0308\u0301"},
      {"Greek iota subscript", "\u1FB3", "\u03B1\u03B9"},
      {"Turkish capital I", "I", "i"},
      {"Turkish dotless i stays", "ı", "ı"},
      {"Turkish dotted capital I", "İstanbul", "i\u0307stanbul"},
      {"German sharp s", "Straße", "strasse"},
      {"German capital sharp s", "STRAẞE", "strasse"},
      {"Armenian", "ԱՐԱՄ", "արամ"},
      {"Armenian ligature", "\u0587", "\u0565\u0582"},
      {"Georgian Mtavruli", "ᲡᲐᲥᲐᲠᲗᲕᲔᲚᲝ", "საქართველო"},
      {"Georgian Asomtavruli", "\u10A0", "\u2D00"},
      // Cherokee folds to its capitals, the older letters.
      {"Cherokee small letters", "\uAB70\uABBF", "\u13A0\u13EF"},
      {"Cherokee capitals stay", "\u13A0\u13F0", "\u13A0\u13F0"},
      {"Cherokee small letters yi to mv", "\u13F8\u13FD", "\u13F0\u13F5"},
      {"ligatures", "\uFB01\uFB03\uFB06", "fiffist"},
      {"full-width Latin", "ＡＢＣｘ", "ａｂｃｘ"},
      {"title case digraph", "\u01C5\u01C4", "\u01C6\u01C6"},
      {"signs for letters", "\u212A\u2126\u00B5", "k\u03C9\u03BC"},
      {"Deseret, four bytes", "\U00010400", "\U00010428"},
      {"combining mark kept", "E\u0301", "e\u0301"},
      {"precomposed stays precomposed", "\u00C9", "\u00E9"},
      {"Han and digits stay", "漢字 123", "漢字 123"},
      {"bytes that are not UTF-8 kept",
       "A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},
      {"overlong form kept",
       "\xC0\xAF"
       "Z",
       "\xC0\xAF"
       "z"},
      {"surrogate kept",
       "\xED\xA0\x80"
       "Q",
       "\xED\xA0\x80"
       "q"},
  };
  for (const FoldCase& c : cases) EXPECT_EQ(CaseFoldUtf8(c.text), c.folded) << c.what;
}

// Every character, folded twice, is folded once: a folded needle compared
// with folded text stays the same.
TEST(CaseFold, FoldingIsIdempotentOverAllOfUnicode) {
  // The range takes in the surrogates too, for which CaseFold must still return at least one
  // character.
  for (char32_t code = 0; code < 0x110000; ++code) {
    char32_t once[MostFolded];
    const size_t count = CaseFold(code, once);
    ASSERT_GE(count, 1u);
    ASSERT_LE(count, MostFolded);
    for (size_t k = 0; k < count; ++k) {
      char32_t twice[MostFolded];
      // Each character of a result must fold to itself alone: U+1FB3 gives U+03B1 and U+03B9, and
      // both of these have to stay as they are.
      ASSERT_EQ(CaseFold(once[k], twice), 1u) << std::hex << static_cast<uint32_t>(code);
      ASSERT_EQ(twice[0], once[k]) << std::hex << static_cast<uint32_t>(code);
    }
  }
}

TEST(CaseFold, EveryCharacterListedFoldsAsItsListingSays) {
  size_t listed = 0;
  size_t multiple = 0;
  ForEachFoldingCharacter([&](char32_t code, const char32_t* folded, size_t count) {
    char32_t got[MostFolded];
    // A failed ASSERT leaves just the lambda, so the listing goes on with the next character, and
    // the total below falls short as well.
    ASSERT_EQ(CaseFold(code, got), count) << std::hex << static_cast<uint32_t>(code);
    for (size_t k = 0; k < count; ++k) EXPECT_EQ(got[k], folded[k]) << std::hex << static_cast<uint32_t>(code);
    // A character that folds to itself has no place in the listing; one there would also spoil the
    // counts.
    EXPECT_FALSE(count == 1 && folded[0] == code) << std::hex << static_cast<uint32_t>(code);
    ++listed;
    if (count > 1) ++multiple;
  });
  // CaseFolding.txt 15.0: 1426 C mappings and 104 F mappings.
  EXPECT_EQ(listed, 1530u);
  EXPECT_EQ(multiple, 104u);
  // The version belongs with the two counts above: folding data from another Unicode version may
  // change all three.
  EXPECT_EQ(CaseFoldVersion(), "15.0.0");
}

TEST(CaseFold, UnitsThatAreNoCharacterFoldToThemselves) {
  // Starts at 0x80 because a byte below that is a whole ASCII character in UTF-8.
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    char32_t out[MostFolded];
    ASSERT_EQ(CaseFold(NotUtf8 + byte, out), 1u);
    EXPECT_EQ(out[0], NotUtf8 + byte);
  }
}

}  // namespace
}  // namespace quire
