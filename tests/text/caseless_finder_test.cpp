/*
 * Checks where a caseless search finds its first match, in a whole text and in one fed piece by
 * piece. Written-out cases pin down single rules, and a slow search over folded characters gives
 * the expected answer for random text. Both run with each scan that OfferedScans returns, so the
 * vector scans must agree with the plain one. CaselessScan is then held against CaselessFinder on
 * the same text. Offsets are bytes of the text as it stands, not of its folded form.
 */
#include "text/caseless_finder.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "text/case_fold.h"
#include "text/utf8_decode.h"

namespace quire {
namespace {

// The largest size_t, which cannot be the offset of a match.
constexpr size_t None = ~size_t{0};

// begin and end bound a half-open range of bytes in the text, whose length may differ from the
// needle's: the two bytes of "ß" match the three of "ẞ" in "GROẞ", from 3 to 6.
struct FindCase {
  const char* what;
  std::string needle;
  std::string text;
  size_t from;
  size_t begin;  // None: no match
  size_t end;
};

// A scan that FinderScanOffered turns down is left out, so the tests run on machines without those
// vector instructions, with fewer scans compared.
std::vector<FinderScan> OfferedScans() {
  std::vector<FinderScan> scans;
  for (FinderScan scan : {FinderScan::Plain, FinderScan::Sse2, FinderScan::Avx2}) {
    if (FinderScanOffered(scan)) scans.push_back(scan);
  }
  return scans;
}

const char* NameOf(FinderScan scan) {
  return scan == FinderScan::Plain ? "plain" : scan == FinderScan::Sse2 ? "SSE2" : "AVX2";
}

// Results are compared as text, so a failure prints both ranges, such as "[4, 11)" against "none".
std::string Describe(const std::optional<TextMatch>& match) {
  return match ? "[" + std::to_string(match->begin) + ", " + std::to_string(match->end) + ")" : "none";
}

// The text long enough for the vector scans, the bytes of the case at the
// same place in it.
std::string Padded(const std::string& text, size_t before) {
  // The 70 dots at the end are more than two 32-byte AVX2 blocks, so even a one-byte text becomes
  // long enough.
  return std::string(before, '.') + text + std::string(70, '.');
}

TEST(CaselessFinder, FindsTheFirstMatchAtOrAfterTheOffset) {
  // A match covers whole characters of the text. "ß" folds to "ss", so "ss" finds it but "s" does
  // not, and "sss" finds nothing in "ßß" because it would end halfway through the second one. An
  // offset inside a character moves on to the next: from 1 in "вв" the match is at 2.
  const FindCase cases[] = {
      {"at the start", "ВОЙНА", "война и мир", 0, 0, 10},
      {"at the end", "МИР", "война и мир", 0, 14, 20},
      {"ASCII at the end", "Enthralled", "he was ENTHRALLED", 0, 7, 17},
      {"the whole text", "мир", "Мир", 0, 0, 6},
      {"Greek with an accent", "ΣΟΦΊΑ", "η σοφία", 0, 3, 13},
      {"final sigma in the text", "ΟΔΟΣ", "οδος", 0, 0, 8},
      {"final sigma in the needle", "οδος", "ΟΔΟΣ", 0, 0, 8},
      {"an accent is not its letter", "σοφια", "σοφία", 0, None, 0},
      {"overlapping candidates", "аба", "абабаба", 0, 0, 6},
      {"overlapping, from the second", "аба", "абабаба", 1, 4, 10},
      {"overlapping ASCII", "ss", "sss", 1, 1, 3},
      {"from inside a character", "в", "вв", 1, 2, 4},
      {"from the end", "a", "aa", 2, None, 0},
      {"sharp s found by ss", "STRASSE", "die Straße", 0, 4, 11},
      {"ss found by sharp s", "straße", "STRASSE", 0, 0, 7},
      {"capital sharp s", "ß", "GROẞ", 0, 3, 6},
      {"ss straddling two sharp s", "sss", "ßß", 0, None, 0},
      {"half of a sharp s is no match", "s", "ß", 0, None, 0},
      {"half of a ligature is no match", "f", "\uFB01", 0, None, 0},
      {"ligature found by its letters", "FI", "\uFB01ne", 0, 0, 3},
      {"letters found by the ligature", "\uFB01", "Fine", 0, 0, 2},
      {"dotted capital I by i and a dot", "i\u0307", "İzmir", 0, 0, 2},
      {"i and a dot by the dotted capital I", "İ", "i\u0307", 0, 0, 3},
      {"i alone is not the dotted capital I", "izmir", "İzmir", 0, None, 0},
      {"dotless i is not i", "ı", "iI", 0, None, 0},
      {"dotless i is itself", "ı", "kırk", 0, 1, 3},
      {"capital I is i, not dotless i", "I", "ıi", 0, 2, 3},
      {"Kelvin sign", "kelvin", "10 \u212Aelvin", 0, 3, 11},
      {"Cyrillic rounded ve", "ВОЙНА", "\u1C80ойна", 0, 0, 11},
      {"Cyrillic rounded o, inside", "ВОЙНА", "в\u1C82йна", 0, 0, 11},
      {"long s, inside", "STRASSE", "stra\u017Fse", 0, 0, 8},
      {"Armenian", "\u0535\u0550\u0535\u054E\u0531\u0546", "\u0535\u0580\u0565\u057E\u0561\u0576", 0, 0, 12},
      {"Armenian ligature is not its look-alike", "\u0565\u057E", "\u0587", 0, None, 0},
      {"Armenian ligature by its letters", "ԵՒ", "\u0587", 0, 0, 2},
      {"Georgian", "ᲡᲐᲥᲐᲠᲗᲕᲔᲚᲝ", "საქართველო", 0, 0, 30},
      {"Cherokee", "ᏣᎳᎩ", "\uABB3\uAB83\uAB79", 0, 0, 9},
      {"full-width Latin", "ＱＵＩＲＥ", "ｑｕｉｒｅ", 0, 0, 15},
      {"a needle with a combining mark", "Е\u0308ЛКА", "е\u0308лка", 0, 0, 10},
      {"a letter before a combining mark", "e", "e\u0301", 0, 0, 1},
      {"precomposed is not decomposed", "\u00E9", "e\u0301", 0, None, 0},
      {"four-byte letters", "\U00010400", "x\U00010428", 0, 1, 5},
      {"bytes that are not UTF-8 around", "ВОЙНА", "\xFFвойна\xC3", 0, 1, 11},
      {"a lead byte cut short before", "ВОЙНА", "\xD0война", 0, 1, 11},
      {"a byte that is not UTF-8 inside", "война", "во\xFFйна", 0, None, 0},
      {"a character cut short inside", "война", "во\xD0йна", 0, None, 0},
      {"the same bytes overlong", "/", "\xC0\xAF", 0, None, 0},
      {"not across a line end", "война", "вой\nна", 0, None, 0},
      {"not across a carriage return", "война", "вой\r\nна", 0, None, 0},
      {"no match", "мир", "мор мар", 0, None, 0},
      {"a needle longer than the text", "войнаи", "война", 0, None, 0},
  };
  for (const FindCase& c : cases) {
    const CaselessFinder finder(c.needle);
    for (FinderScan scan : OfferedScans()) {
      const auto match = finder.Find(c.text, c.from, scan);
      const std::string want = c.begin == None ? "none" : Describe(TextMatch{c.begin, c.end});
      EXPECT_EQ(Describe(match), want) << c.what << ", " << NameOf(scan);
      // The same where a vector scan's blocks take it, the match at the
      // start, inside and at the end of a block (the dots never match).
      for (size_t before : {1, 14, 15, 30, 31, 40, 62, 63}) {
        // A search from 0 still starts at 0 and has to cross the dots; another offset moves along
        // with the text. With 14 dots, "аба" from 1 is searched from 15, and its match at 4 to 10
        // becomes 18 to 24.
        const auto padded = finder.Find(Padded(c.text, before), c.from == 0 ? 0 : c.from + before, scan);
        const std::string moved = c.begin == None ? "none" : Describe(TextMatch{c.begin + before, c.end + before});
        EXPECT_EQ(Describe(padded), moved) << c.what << ", " << before << " bytes on, " << NameOf(scan);
      }
    }
  }
}

TEST(CaselessFinder, NeedlesThatMatchNothing) {
  const std::string needles[] = {"", "\xFF", "во\xD0", "a\nb", "a\rb"};
  for (const std::string& needle : needles) {
    const CaselessFinder finder(needle);
    EXPECT_FALSE(finder.matches_something()) << needle;
    // The text begins with the needle itself, so finding nothing comes from the needle being
    // refused and not from its absence.
    EXPECT_FALSE(finder.Find(needle + " a\nb \xFF во\xD0")) << needle;
  }
}

// The slow search: every run of whole units of the text, folded, held
// against the folded needle.
std::vector<char32_t> FoldedUnits(const std::string& text, std::vector<size_t>* starts) {
  std::vector<char32_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    const char32_t unit = DecodeUtf8(p + i, text.size() - i, &length);
    char32_t folded[MostFolded];
    const size_t count = CaseFold(unit, folded);
    // For "ßa" the starts are 0, 2 and 3, the last being the end of the text, and the folded
    // characters are s, s, a. Unit k thus lies between starts[k] and starts[k + 1].
    if (starts) starts->push_back(i);
    out.insert(out.end(), folded, folded + count);
    // The loop relies on DecodeUtf8 giving a length above zero for a stray byte too; with zero it
    // would never end.
    i += length;
  }
  if (starts) starts->push_back(text.size());
  return out;
}

std::optional<TextMatch> SlowFind(const std::string& needle, const std::string& text, size_t from) {
  const std::vector<char32_t> want = FoldedUnits(needle, nullptr);
  std::vector<size_t> starts;
  FoldedUnits(text, &starts);
  for (size_t s = 0; s + 1 < starts.size(); ++s) {
    // Skips units that begin before the offset, so a search from inside a character starts at the
    // next one.
    if (starts[s] < from) continue;
    // Each unit folds to at least one character, so a longer run folds to a longer result and at
    // most one end can fit a given start.
    for (size_t e = s + 1; e < starts.size(); ++e) {
      const size_t begin = starts[s];
      if (FoldedUnits(text.substr(begin, starts[e] - begin), nullptr) == want) return TextMatch{begin, starts[e]};
    }
  }
  return std::nullopt;
}

// Characters that fold to more than one, to each other, to nothing like
// themselves, or that are not UTF-8 at all.
const std::vector<std::string> Tricky = {
    "s",      "S",      "ß",      "ẞ",          "\u017F",     "k",      "K",      "\u212A", "i",      "I",     "ı",
    "İ",      "\u0307", "σ",      "Σ",          "ς",          "\uFB01", "f",      "F",      "в",      "В",     "\u1C80",
    "\u01C4", "\u01C5", "\u01C6", "\u0390",     "ι",          "\u0308", "\u0301", "\u1FB3", "α",      "\xFF",  "\xD0",
    "\xE1",   " ",      "\n",     "\U00010400", "\U00010428", "\uAB70", "\u13A0", "\u0587", "\u0565", "\u0582"};

TEST(CaselessFinder, AgreesWithASlowSearchOnTrickyText) {
  // A fixed seed makes a failure come back on the next run.
  std::mt19937 random(2027);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  for (int round = 0; round < 1000; ++round) {
    std::string needle;
    // Counts bytes, not characters. Whole pieces are added until it is reached, so a needle may
    // run over: two bytes and then a four-byte letter make six.
    const size_t needle_length = 1 + pick(3);
    while (needle.size() < needle_length) {
      const std::string& piece = Tricky[pick(Tricky.size())];
      // A needle with one of these matches nothing by rule, while SlowFind compares bare units and
      // would find it, so the two would disagree.
      if (piece == "\n" || piece == "\xFF" || piece == "\xD0" || piece == "\xE1") continue;
      needle += piece;
    }
    // Short texts, and texts long enough for the vector scans.
    std::string text(pick(4) == 0 ? pick(40) : 0, 'x');
    // One text in four gets 40 to 99 pieces; the others get at most 11, and may be empty.
    const size_t pieces = pick(4) == 0 ? 40 + pick(60) : pick(12);
    for (size_t k = 0; k < pieces; ++k) text += Tricky[pick(Tricky.size())];
    const CaselessFinder finder(needle);
    // Goes up to the size itself, where nothing is left to match, and through offsets in the
    // middle of characters.
    for (size_t from = 0; from <= text.size(); ++from) {
      const auto want = SlowFind(needle, text, from);
      for (FinderScan scan : OfferedScans()) {
        ASSERT_EQ(Describe(finder.Find(text, from, scan)), Describe(want))
            << "needle \"" << needle << "\" text \"" << text << "\" from " << from << ", " << NameOf(scan);
      }
      if (!want) break;  // none further on either
    }
  }
}

TEST(CaselessScan, FindsWhatTheWholeTextHoldsWhereverThePiecesAreCut) {
  std::mt19937 random(437);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const std::string needles[] = {"ВОЙНА", "strasse", "ß", "i\u0307", "ΟΔΟΣ", "\uFB01ne"};
  // Many words are parts of a needle, such as "вой" and "на" or "stras" and "se", so a match can
  // arise where two words meet, and near misses are common.
  const std::string words[] = {"война", "Война",  "вой",  "на",    "Straße", "STRASSE", "stras",  "se",   "İ",
                               "i",     "\u0307", "οδος", "ΟΔΟς",  "οδ",     "fine",    "\uFB01", "ne",   " ",
                               "\n",    "\xFF",   "\xD0", "Lorem", "ipsum",  "dolor",   "мир",    "ΣΟΦΊΑ"};
  for (const std::string& needle : needles) {
    const CaselessFinder finder(needle);
    // One scan serves all 300 rounds, so Reset has to clear the match, the byte count and any
    // partial match left by the text before.
    CaselessScan scan(finder);
    for (int round = 0; round < 300; ++round) {
      std::string text;
      const size_t count = pick(300);
      for (size_t k = 0; k < count; ++k) text += words[pick(std::size(words))];
      const auto whole = finder.Find(text);
      scan.Reset();
      for (size_t at = 0; at < text.size();) {
        // Half of the draws give pieces of 1 to 4 bytes and the rest 1 to 90, cut to what is left.
        // A cut may fall inside a character: the Cyrillic letters take two bytes each.
        const size_t piece = std::min(text.size() - at, 1 + pick(pick(2) == 0 ? 4 : 90));
        scan.Feed(std::string_view(text).substr(at, piece));
        at += piece;
      }
      // Feeding does not stop at a match, so the scan must go on counting bytes after it has found
      // one.
      ASSERT_EQ(scan.fed(), text.size());
      ASSERT_EQ(scan.found(), whole.has_value()) << needle << " in " << text;
      if (whole) {
        // The offset counts from the start of the text, not of the piece, and must stay that of
        // the first match when later pieces hold more.
        ASSERT_EQ(scan.found_at(), whole->begin) << needle << " in " << text;
      }
    }
  }
}

}  // namespace
}  // namespace quire
