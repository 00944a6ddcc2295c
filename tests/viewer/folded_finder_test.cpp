// The quick hit test of search: a text found without regard to a..z case,
// wherever the pieces it is shown in are cut.
#include "viewer/folded_finder.h"

#include <gtest/gtest.h>

#include <random>

namespace quire {
namespace {

// The cuts are offsets into `bytes` in rising order, none past its end; equal cuts, or one at 0,
// feed an empty piece. With no cuts everything goes in as one piece.
bool FoundInPieces(const std::string& upper, const std::string& bytes, const std::vector<size_t>& cuts) {
  FoldedFinder f(upper);
  f.Reset();
  size_t from = 0;
  for (size_t cut : cuts) {
    // A cut below `from` would wrap the unsigned length and feed the rest of the text early.
    f.Feed(std::string_view(bytes).substr(from, cut - from));
    from = cut;
  }
  f.Feed(std::string_view(bytes).substr(from));
  return f.found();
}

TEST(FoldedFinder, FindsTheTextWhereverThePiecesAreCut) {
  const std::string line = std::string(40, '.') + "The Needle's eYe" + std::string(40, ',');
  // The text fills offsets 44 to 55, so cuts at 46 and 53 feed it as "Ne", "edle's " and "eYe";
  // when b equals a the middle piece is empty.
  for (size_t a = 0; a <= line.size(); ++a) {
    for (size_t b = a; b <= line.size(); b += 7) {
      ASSERT_TRUE(FoundInPieces("NEEDLE'S EYE", line, {a, b})) << a << " " << b;
    }
  }
  // One byte at a time.
  std::vector<size_t> every;
  for (size_t i = 1; i < line.size(); ++i) every.push_back(i);
  EXPECT_TRUE(FoundInPieces("NEEDLE'S EYE", line, every));
}

TEST(FoldedFinder, OnlyAToZFold) {
  struct Case {
    std::string upper, bytes;
    bool found;
  } cases[] = {
      {"THE", "other", true},
      {"THE", "tHe", true},
      {"THE", "th e", false},
      {"\x84", "\x84", true},
      {"\x8E", "\x84", false},  // code page letters match only themselves
      {"[", "{", false},
      {"@", "`", false},  // neighbours of the letters stay
      {"ZA", "za", true},
      {"Z", "z", true},
      {"A", "a", true},
      {"NEEDLE", "needl", false},
      {"X", std::string(1000, 'y') + "x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FoundInPieces(c.upper, c.bytes, {}), c.found) << c.upper << " in " << c.bytes;
  }
}

TEST(FoldedFinder, AgreesWithAPlainSearchOnRandomText) {
  std::mt19937 rng(5);
  // Few letters make hits and near misses common; % 7 leaves out the string's closing null.
  const char alphabet[] = "abAB\r\nz";
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const size_t size = rng() % 200;
    for (size_t i = 0; i < size; ++i) bytes.push_back(alphabet[rng() % 7]);
    std::string upper;
    for (size_t i = 0, n = 1 + rng() % 4; i < n; ++i) upper.push_back("ABZ"[rng() % 3]);
    // The expected answer comes from folding a copy of all the bytes and searching it whole, with
    // no pieces involved.
    std::string folded = bytes;
    for (char& c : folded) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    const bool expected = folded.find(upper) != std::string::npos;
    std::vector<size_t> cuts;
    // Guards the remainder by zero; empty bytes are then fed as one empty piece, and no hit is
    // expected since `upper` has at least one letter.
    if (size > 0) {
      for (size_t cut = rng() % size; cut < size; cut += 1 + rng() % 30) cuts.push_back(cut);
    }
    ASSERT_EQ(FoundInPieces(upper, bytes, cuts), expected) << upper << " in " << bytes;
  }
}

// A decoded text is looked for only where a character that shows its first
// character starts: MayStartIn says false only for bytes where no match can
// start, and says so for the scripts whose characters never show it.
TEST(FoldedFinder, MayStartInTellsWhereADecodedTextCannotStart) {
  struct Case {
    TextEncoding encoding;
    const char* upper;
    const char* bytes;
    bool may;
  } cases[] = {
      {TextEncoding::Utf8, "NEEDLE", "", false},
      {TextEncoding::Utf8, "NEEDLE", "\xD0\xB4\xD1\x8F \xD0\x96. ", false},  // Cyrillic letters
      {TextEncoding::Utf8, "NEEDLE", "\xD0\xB4 needle", true},
      {TextEncoding::Utf8, "NEEDLE", "\xD0\xB4 N", true},
      {TextEncoding::Utf8, "NEEDLE", "\xD0\xB4\xC5\x83", true},       // N with acute shows as N
      {TextEncoding::Utf8, "NEEDLE", "\xD0\xB4\xE2\x80\xA6", true},   // three bytes: anything
      {TextEncoding::Utf8, "NEEDLE", "\xD0\xB4\xD1\x8F\xD0", false},  // a lead cut off: still Cyrillic
      {TextEncoding::Utf8, "?", "\xD0\xB4", true},                    // a malformed sequence shows '?'
      {TextEncoding::Utf8, "?", "plain text", false},
      {TextEncoding::Latin1, "NEEDLE", "\xE9\xE8 \xFC", false},  // e and u with accents
      {TextEncoding::Latin1, "NEEDLE", "\xE9 n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)) + " for " + c.upper);
    const FoldedFinder finder(c.upper, c.encoding);
    // Longer than one vector of bytes, the case's bytes last.
    EXPECT_EQ(finder.MayStartIn(std::string(40, ' ') + c.bytes), c.may);
    EXPECT_EQ(finder.MayStartIn(c.bytes), c.may);
  }
}

// Wherever MayStartIn says no match can start, feeding the bytes finds none.
TEST(FoldedFinder, MayStartInNeverHidesAMatch) {
  std::mt19937 rng(7);
  const char* const pieces[] = {"n",        "E",        "d",        "l",        " ",    "\xD0\xB4",     "\xC5\x83",
                                "\xC4\x98", "\xC5\x81", "\xCC\x81", "\xC2\xAD", "\x80", "\xE2\x80\xA6", "?"};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    for (size_t i = 0, n = rng() % 40; i < n; ++i) bytes += pieces[rng() % std::size(pieces)];
    const std::string upper = std::vector<std::string>{"NEEDLE", "ED", "?", "L"}[rng() % 4];
    FoldedFinder finder(upper, TextEncoding::Utf8);
    finder.Reset();
    finder.Feed(bytes);
    if (finder.found()) {
      ASSERT_TRUE(finder.MayStartIn(bytes)) << upper << " in " << ::testing::PrintToString(bytes);
    }
  }
}

}  // namespace
}  // namespace quire
