/*
 * Recognises, from the text of a single line, chapter headings, the markers around an etext's
 * body, header fields, and Markdown headings and fences. ParseHeading tries a keyword with its
 * number first and a lone roman numeral second. The number parsers under it share one contract:
 * they read from the start of the view, return the value and set `used` to the bytes consumed, so
 * the caller can cut there and judge what is left. No state is kept between calls, and views
 * handed back point into the caller's bytes, which must outlive them.
 */
#include "contents/heading.h"

#include <array>
#include <cstring>

namespace quire::contents {

namespace {

// The bytes of a multi-byte UTF-8 letter fall outside these ranges whether char is signed or not,
// so an accented letter ends the word in LeadingWord.
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// `s` starts with `prefix`, letters compared without regard to case.
bool StartsFolded(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(s[i]) != Upper(prefix[i])) return false;
  }
  return true;
}

bool SameFolded(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsFolded(a, b); }

// The word written as KEYWORD or Keyword (`upper` is the first form).
bool IsKeywordForm(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size() || word[0] != upper[0]) return false;
  const bool all_upper = word.substr(1) == upper.substr(1);
  if (all_upper) return true;
  for (size_t i = 1; i < word.size(); ++i) {
    // Shifts the capital to its small letter: the 'H' of CHAPTER must appear as 'h'. "Chapter"
    // passes and "ChapTER" does not.
    if (word[i] != static_cast<char>(upper[i] - 'A' + 'a')) return false;
  }
  return true;
}

struct Keyword {
  std::string_view upper;
  HeadingKind kind;
  bool numbered;
};

// LineRecorder looks closely only at lines whose first two bytes are in the pair set of
// line_records.cpp, so a new keyword needs its pair there too: "CANTO" would be passed over, as
// 'C' is listed with 'H' but not 'A'. A new kind also needs a case in HeadingRank, or it ranks -1.
constexpr std::array<Keyword, 11> Keywords = {{
    {"CHAPTER", HeadingKind::Chapter, true},
    {"BOOK", HeadingKind::Book, true},
    {"PART", HeadingKind::Part, true},
    {"ACT", HeadingKind::Act, true},
    {"SCENE", HeadingKind::Scene, true},
    {"STAVE", HeadingKind::Stave, true},
    {"LETTER", HeadingKind::Letter, true},
    {"PROLOGUE", HeadingKind::Prologue, false},
    {"EPILOGUE", HeadingKind::Epilogue, false},
    {"PREFACE", HeadingKind::Preface, false},
    {"INTRODUCTION", HeadingKind::Introduction, false},
}};

// The index is the value, so the order matters. Entry 0 would equal an empty word, which is why
// ParseNumberWord starts at 1.
constexpr std::array<std::string_view, 20> Units = {
    "",    "ONE",    "TWO",    "THREE",    "FOUR",     "FIVE",    "SIX",     "SEVEN",     "EIGHT",    "NINE",
    "TEN", "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
constexpr std::array<std::string_view, 20> UnitOrdinals = {
    "",           "FIRST",     "SECOND",    "THIRD",       "FOURTH",     "FIFTH",     "SIXTH",
    "SEVENTH",    "EIGHTH",    "NINTH",     "TENTH",       "ELEVENTH",   "TWELFTH",   "THIRTEENTH",
    "FOURTEENTH", "FIFTEENTH", "SIXTEENTH", "SEVENTEENTH", "EIGHTEENTH", "NINETEENTH"};
// Indexed by the tens digit. Entries 0 and 1 are blank because Units covers the numbers below 20,
// so the search starts at 2.
constexpr std::array<std::string_view, 10> Tens = {"",      "",      "TWENTY",  "THIRTY", "FORTY",
                                                   "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
constexpr std::array<std::string_view, 10> TenOrdinals = {
    "", "", "TWENTIETH", "THIRTIETH", "FORTIETH", "FIFTIETH", "SIXTIETH", "SEVENTIETH", "EIGHTIETH", "NINETIETH"};
// "BOOK THE LAST" closes the count after every other.
constexpr uint32_t LastNumber = 9999;

// The letters that start `s`.
std::string_view LeadingWord(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && IsLetter(s[n])) ++n;
  return s.substr(0, n);
}

// A number word ("SEVEN", "Twenty-one", "FIRST", "twenty first") at the
// start of `s`: its value and length, or 0.
uint32_t ParseNumberWord(std::string_view s, size_t& used) {
  const std::string_view word = LeadingWord(s);
  used = word.size();
  for (uint32_t i = 1; i < Units.size(); ++i) {
    // Whole words are compared, not prefixes; otherwise "SEVENTY" would be taken as SEVEN.
    if (SameFolded(word, Units[i]) || SameFolded(word, UnitOrdinals[i])) return i;
  }
  for (uint32_t t = 2; t < Tens.size(); ++t) {
    if (SameFolded(word, TenOrdinals[t])) return t * 10;
    if (!SameFolded(word, Tens[t])) continue;
    // "TWENTY-ONE", "TWENTY ONE", "Twenty-first".
    if (used + 1 < s.size() && (s[used] == '-' || s[used] == ' ')) {
      const std::string_view unit = LeadingWord(s.substr(used + 1));
      for (uint32_t i = 1; i < 10; ++i) {
        if (SameFolded(unit, Units[i]) || SameFolded(unit, UnitOrdinals[i])) {
          // For "Twenty-one", `used` goes from 6 to 6 + 1 + 3 = 10 and the value is 2 * 10 + 1 =
          // 21.
          used += 1 + unit.size();
          return t * 10 + i;
        }
      }
    }
    // The next word was no unit, so it stays in the rest: "Twenty Years" gives 20 with 6 bytes
    // used, and " Years" is left as a title.
    return t * 10;
  }
  used = 0;
  return 0;
}

// No numeral: nothing used.
uint32_t Rejected(size_t& used) {
  used = 0;
  return 0;
}

int RomanDigit(char c) {
  switch (Upper(c)) {
    case 'I':
      return 1;
    case 'V':
      return 5;
    case 'X':
      return 10;
    case 'L':
      return 50;
    case 'C':
      return 100;
    case 'D':
      return 500;
    case 'M':
      return 1000;
    default:
      return 0;
  }
}

// Writes `value` (1..3999) as a roman numeral in capitals.
size_t WriteRoman(uint32_t value, char* out) {
  // Largest first, with the subtractive pairs as steps of their own, so that taking the largest
  // step that fits gives the usual spelling: 1994 becomes M, CM, XC, IV. The longest result up to
  // 3999 is 15 letters, for 3888, and no terminating zero is written.
  static constexpr std::array<std::pair<uint32_t, std::string_view>, 13> Steps = {{{1000, "M"},
                                                                                   {900, "CM"},
                                                                                   {500, "D"},
                                                                                   {400, "CD"},
                                                                                   {100, "C"},
                                                                                   {90, "XC"},
                                                                                   {50, "L"},
                                                                                   {40, "XL"},
                                                                                   {10, "X"},
                                                                                   {9, "IX"},
                                                                                   {5, "V"},
                                                                                   {4, "IV"},
                                                                                   {1, "I"}}};
  size_t n = 0;
  for (const auto& [step, text] : Steps) {
    while (value >= step) {
      std::memcpy(out + n, text.data(), text.size());
      n += text.size();
      value -= step;
    }
  }
  return n;
}

// A roman numeral written the usual way (IV, not IIII), all in capitals
// or all in small letters, at the start of `s`: its value and length, or 0.
uint32_t ParseRoman(std::string_view s, size_t& used) {
  used = 0;
  if (s.empty() || RomanDigit(s[0]) == 0) return 0;
  // The first letter sets the case for the whole run. "Iv" therefore stops after the I, and
  // AcceptsRest then refuses the "v" stuck to it.
  const bool upper = IsUpper(s[0]);
  while (used < s.size() && used < 16 && RomanDigit(s[used]) != 0 && IsUpper(s[used]) == upper) ++used;
  uint32_t value = 0;
  for (size_t i = 0; i < used; ++i) {
    const int digit = RomanDigit(s[i]);
    const int next = i + 1 < used ? RomanDigit(s[i + 1]) : 0;
    // A digit before a larger one is subtracted: XIV is 10 - 1 + 5 = 14. Wrong spellings get a
    // value here too, IIII gives 4, and are sorted out below.
    value = static_cast<uint32_t>(static_cast<int>(value) + (digit < next ? -digit : digit));
  }
  // The upper bound is needed for more than the buffer: WriteRoman would spell 4000 as MMMM, and
  // the comparison below would then accept it.
  if (value == 0 || value > 3999) return Rejected(used);
  char canonical[20];
  const size_t n = WriteRoman(value, canonical);
  // Writing the value back and comparing enforces the spelling: IIII gives 4, written IV, and 2
  // letters are not 4.
  if (n != used) return Rejected(used);
  for (size_t i = 0; i < n; ++i) {
    if (Upper(s[i]) != canonical[i]) return Rejected(used);
  }
  return value;
}

// Arabic, roman or a number word at the start of `s`.
uint32_t ParseNumeral(std::string_view s, size_t& used) {
  used = 0;
  if (!s.empty() && IsDigit(s[0])) {
    uint32_t value = 0;
    while (used < s.size() && IsDigit(s[used]) && used < 5) value = value * 10 + static_cast<uint32_t>(s[used++] - '0');
    // A sixth digit rejects the whole number rather than splitting it, which also keeps the value
    // at 99999 or less.
    if (used < s.size() && IsDigit(s[used])) return Rejected(used);
    return value;
  }
  if (const uint32_t word = ParseNumberWord(s, used)) return word;
  return ParseRoman(s, used);
}

bool IsMark(char c) { return c == '.' || c == ':' || c == '-' || c == ',' || c == ';' || c == ')' || c == '_'; }

// What may follow a heading's number or keyword: nothing, punctuation, or
// a title that does not read on as the sentence of a paragraph would.
// `bare` says whether only punctuation followed.
bool AcceptsRest(std::string_view rest, bool& bare) {
  // `i` counts the marks and spaces skipped. Zero means the rest touches the number directly, as
  // the "th" of "CHAPTER 5th" does, which is refused.
  size_t i = 0;
  while (i < rest.size() && (IsMark(rest[i]) || IsSpace(rest[i]))) ++i;
  bare = i == rest.size();
  if (bare) return true;
  if (i == 0) {
    // Straight after the number: a letter or digit would make it a longer word.
    return !IsLetter(rest[0]) && !IsDigit(rest[0]);
  }
  // "CHAPTER 5 of the series" is a sentence; "CHAPTER 5 The Storm" a title.
  return !IsLower(rest[i]);
}

Heading ParseKeywordHeading(std::string_view line) {
  const std::string_view word = LeadingWord(line);
  // ACT, the shortest keyword, has three letters.
  if (word.size() < 3) return {};
  for (const Keyword& keyword : Keywords) {
    if (!IsKeywordForm(word, keyword.upper)) continue;
    std::string_view rest = line.substr(word.size());
    Heading heading;
    heading.kind = keyword.kind;
    if (!keyword.numbered) {
      // The flag is dropped, so a preface or epilogue keeps `bare` false even when nothing follows
      // it.
      bool bare = false;
      return AcceptsRest(rest, bare) ? heading : Heading{};
    }
    // A numbered keyword needs a space and then a number: "PART" alone and "CHAPTER1" are both
    // refused.
    if (rest.empty() || !IsSpace(rest[0])) return {};
    rest = Trimmed(rest);
    // "BOOK THE FIRST", "Book the Last".
    if (rest.size() > 4 && StartsFolded(rest, "THE ")) {
      const std::string_view after = Trimmed(rest.substr(4));
      size_t used = 0;
      const std::string_view next = LeadingWord(after);
      if (SameFolded(next, "LAST")) {
        heading.number = LastNumber;
        used = next.size();
      } else {
        // Only number words are tried after THE, so "PART THE 2" is no heading. For "BOOK THE
        // THIRD" this gives 3 with 5 bytes used and an empty rest.
        heading.number = ParseNumberWord(after, used);
      }
      if (heading.number == 0) return {};
      rest = after.substr(used);
    } else {
      size_t used = 0;
      heading.number = ParseNumeral(rest, used);
      // Tests `used`, not the number, because "CHAPTER 0" has a valid value of 0.
      if (used == 0) return {};
      rest = rest.substr(used);
    }
    if (!AcceptsRest(rest, heading.bare)) return {};
    return heading;
  }
  return {};
}

}  // namespace

std::string_view Trimmed(std::string_view line) {
  size_t begin = 0;
  // Stopping the second loop at `begin` gives a line of only spaces an empty view instead of a
  // negative length.
  size_t end = line.size();
  while (begin < end && IsSpace(line[begin])) ++begin;
  while (end > begin && IsSpace(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

Heading ParseHeading(std::string_view trimmed) {
  if (trimmed.empty()) return {};
  if (Heading keyword = ParseKeywordHeading(trimmed)) return keyword;
  // A roman numeral alone, with a full stop, or before ". " and a title.
  // Capitals from I to C only: "MIX" or "DC" alone is rather a word.
  size_t used = 0;
  // ParseRoman also takes small letters, so "iv" standing alone has to be refused here.
  if (!IsUpper(trimmed[0])) return {};
  const uint32_t value = ParseRoman(trimmed, used);
  // The bound of 400 leaves CCCXCIX, 399, as the largest lone numeral; CD is refused.
  if (value == 0 || value >= 400) return {};
  const std::string_view numeral = trimmed.substr(0, used);
  if (numeral.find('D') != std::string_view::npos || numeral.find('M') != std::string_view::npos) return {};
  const std::string_view rest = trimmed.substr(used);
  Heading heading;
  heading.kind = HeadingKind::Roman;
  heading.number = value;
  if (rest.empty() || rest == ".") {
    heading.bare = true;
    return heading;
  }
  if (rest.size() > 2 && rest[0] == '.' && rest[1] == ' ') return heading;
  return {};
}

int HeadingRank(HeadingKind kind) {
  switch (kind) {
    case HeadingKind::Book:
      return 0;
    case HeadingKind::Part:
    case HeadingKind::Act:
      return 1;
    case HeadingKind::Chapter:
    case HeadingKind::Scene:
    case HeadingKind::Stave:
    case HeadingKind::Letter:
    case HeadingKind::Roman:
      return 2;
    // Covers None as well as the kinds that stand on their own.
    default:
      return -1;
  }
}

Marker ParseMarker(std::string_view trimmed) {
  // This line says END but counts as Start, since it closes the small print and the body follows.
  if (StartsFolded(trimmed, "*END*THE SMALL PRINT")) return Marker::Start;
  if (StartsFolded(trimmed, "***")) {
    std::string_view rest = trimmed.substr(3);
    while (!rest.empty() && IsSpace(rest[0])) rest.remove_prefix(1);
    const bool start = StartsFolded(rest, "START OF TH");
    const bool end = StartsFolded(rest, "END OF TH");
    if (!start && !end) return Marker::None;
    // Skips the matched phrase, 11 bytes for "START OF TH" and 9 for "END OF TH". Both stop before
    // the ending, so THE and THIS can share the code below.
    rest = rest.substr(start ? 11 : 9);
    if (StartsFolded(rest, "E ")) {
      rest.remove_prefix(2);
    } else if (StartsFolded(rest, "IS ")) {
      rest.remove_prefix(3);
    } else {
      return Marker::None;
    }
    // What follows these words is not checked, so the name of the text and closing asterisks may
    // vary.
    if (!StartsFolded(rest, "PROJECT GUTENBERG")) return Marker::None;
    return start ? Marker::Start : Marker::End;
  }
  if (StartsFolded(trimmed, "End of Project Gutenberg") || StartsFolded(trimmed, "End of the Project Gutenberg") ||
      StartsFolded(trimmed, "End of this Project Gutenberg")) {
    return Marker::End;
  }
  return Marker::None;
}

Field ParseField(std::string_view trimmed, std::string_view& value) {
  static constexpr std::array<std::pair<std::string_view, Field>, 4> Names = {{{"Title:", Field::Title},
                                                                               {"Author:", Field::Author},
                                                                               {"Translator:", Field::Translator},
                                                                               {"Editor:", Field::Editor}}};
  for (const auto& [name, field] : Names) {
    // Field names must match in case, unlike the markers. When none matches, `value` is left
    // untouched.
    if (trimmed.substr(0, name.size()) == name) {
      value = Trimmed(trimmed.substr(name.size()));
      // A name with nothing after it is reported as None, though `value` has been set to empty.
      return value.empty() ? Field::None : field;
    }
  }
  return Field::None;
}

int ParseMarkdownHeading(std::string_view line, std::string_view& text) {
  size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  size_t level = 0;
  while (i + level < line.size() && line[i + level] == '#') ++level;
  // Four spaces of indent also end here, because the fourth is not a '#' and the level stays 0.
  if (level == 0 || level > 2) return 0;
  i += level;
  // "#tag" is no heading. A lone "#" gets past this test but returns 0 at the end for its empty
  // text.
  if (i < line.size() && !IsSpace(line[i])) return 0;
  std::string_view rest = Trimmed(line.substr(i));
  // A closing run of #s, after a space, is not part of the text.
  size_t end = rest.size();
  while (end > 0 && rest[end - 1] == '#') --end;
  // "Text ##" becomes "Text", while "C#" keeps its mark because no space precedes it. With `end`
  // at 0 the text was only #s and becomes empty.
  if (end == 0 || IsSpace(rest[end - 1])) rest = Trimmed(rest.substr(0, end));
  text = rest;
  return text.empty() ? 0 : static_cast<int>(level);
}

Fence ParseFence(std::string_view line, bool closing) {
  size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  if (i >= line.size() || (line[i] != '`' && line[i] != '~')) return {};
  const char mark = line[i];
  size_t length = 0;
  while (i + length < line.size() && line[i + length] == mark) ++length;
  if (length < 3) return {};
  const std::string_view rest = line.substr(i + length);
  // The opening fence is not known here, so comparing the mark and length with it is left to the
  // caller.
  if (closing && !Trimmed(rest).empty()) return {};
  // A backtick fence's info string holds no backtick.
  if (mark == '`' && rest.find('`') != std::string_view::npos) return {};
  return {mark, length};
}

}  // namespace quire::contents
