/*
 * Turns a seed into repeatable UTF-8 paragraphs: words are drawn from a script's UTF-32 list,
 * wrapped by character count and encoded as they are appended. The rare word goes in at most once,
 * past nine tenths of the requested bytes, and stays in small letters so that a byte search for
 * RareWordOf finds it. Needles and text pass through the same encoder and so agree byte for byte.
 * Lists, names and needles are all chosen by Script, so a new script has to be added to each.
 */
#include "script_text.h"

#include <random>
#include <vector>

namespace quire::bench {

namespace {

// Common words, several starting as the rare word does, so that a search
// pays for its candidates; none holds the rare word.
const std::vector<std::u32string> CyrillicWords = {
    U"в",     U"и",      U"не",     U"на",     U"вот",   U"вода", U"война",  U"воздух",  U"восток", U"время",
    U"он",    U"она",    U"что",    U"как",    U"был",   U"было", U"сказал", U"человек", U"жизнь",  U"мир",
    U"ещё",   U"её",     U"только", U"глаза",  U"рука",  U"дом",  U"день",   U"ночь",    U"земля",  U"небо",
    U"город", U"дорога", U"слово",  U"сердце", U"вечер", U"утро", U"вопрос", U"восемь",  U"всё",    U"чужой"};
const std::vector<std::u32string> GreekWords = {
    U"και",     U"το",     U"η",      U"ο",     U"μια",    U"ένας",   U"σοφία", U"λόγος",   U"άνθρωπος",
    U"θάλασσα", U"χρόνος", U"ζωή",    U"πόλη",  U"δρόμος", U"ήλιος",  U"νύχτα", U"μέρα",    U"σπίτι",
    U"φίλος",   U"γράμμα", U"βιβλίο", U"μάτια", U"μαζί",   U"μακριά", U"μάνα",  U"μεγάλος", U"μέσα",
    U"ουρανός", U"καρδιά", U"νερό",   U"φως",   U"γη",     U"είπε",   U"ήταν",  U"πολύ",    U"τώρα"};
const std::vector<std::u32string> AsciiWords = {
    U"the",   U"and",   U"of",     U"to",    U"a",     U"in",    U"enter",  U"end",   U"even",  U"entire",
    U"eyes",  U"was",   U"said",   U"house", U"night", U"day",   U"road",   U"word",  U"heart", U"evening",
    U"light", U"water", U"little", U"time",  U"world", U"never", U"enough", U"entry", U"ended", U"dark"};

constexpr std::u32string_view CyrillicRare = U"восхищённый";
constexpr std::u32string_view GreekRare = U"μαγεμένος";
constexpr std::u32string_view AsciiRare = U"enthralled";

// The capital of the letters the word lists hold.
char32_t Capital(char32_t c) {
  // Small letters and capitals stand 32 apart in a to z, а to я and α to ω: U+0432 becomes U+0412.
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c >= U'а' && c <= U'я') return c - 32;
  // ё, U+0451, lies outside а to я and its capital is 80 lower, so the range above can't serve it.
  if (c == U'ё') return U'Ё';
  // Must come before the α to ω range, which holds final sigma, U+03C2: 32 less is U+03A2, which
  // is no letter.
  if (c == U'ς') return U'Σ';
  if (c >= U'α' && c <= U'ω') return c - 32;
  // Accented vowels have no common distance to their capitals: ά is 38 above its own, ό 64.
  switch (c) {
    case U'ά':
      return U'Ά';
    case U'έ':
      return U'Έ';
    case U'ή':
      return U'Ή';
    case U'ί':
      return U'Ί';
    case U'ό':
      return U'Ό';
    case U'ύ':
      return U'Ύ';
    case U'ώ':
      return U'Ώ';
    default:
      return c;
  }
}

// Has no four-byte form, so c must be below U+10000, as the word lists are. в, U+0432, gives D0
// B2.
void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Utf8(std::u32string_view word, bool first_capital, bool all_capitals) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    AppendUtf8(&out, all_capitals || (first_capital && i == 0) ? Capital(word[i]) : word[i]);
  }
  return out;
}

std::u32string_view Rare(Script script) {
  switch (script) {
    case Script::Cyrillic:
      return CyrillicRare;
    case Script::Greek:
      return GreekRare;
    case Script::Ascii:
      return AsciiRare;
  }
  return AsciiRare;
}

const std::vector<std::u32string>& Words(Script script) {
  switch (script) {
    case Script::Cyrillic:
      return CyrillicWords;
    case Script::Greek:
      return GreekWords;
    case Script::Ascii:
      return AsciiWords;
  }
  return AsciiWords;
}

}  // namespace

bool ParseScript(std::string_view name, Script* script) {
  for (Script s : {Script::Cyrillic, Script::Greek, Script::Ascii}) {
    if (name == ScriptName(s)) {
      *script = s;
      return true;
    }
  }
  return false;
}

std::string_view ScriptName(Script script) {
  switch (script) {
    case Script::Cyrillic:
      return "cyrillic";
    case Script::Greek:
      return "greek";
    case Script::Ascii:
      return "ascii";
  }
  return "ascii";
}

std::string_view RareWordOf(Script script) {
  // The order must follow the enumerators of Script, whose value is the index. Being static, the
  // strings outlive the call and the returned views stay valid.
  static const std::string words[] = {Utf8(CyrillicRare, false, false), Utf8(GreekRare, false, false),
                                      Utf8(AsciiRare, false, false)};
  return words[static_cast<int>(script)];
}

std::string_view RareWordInCapitals(Script script) {
  static const std::string words[] = {Utf8(CyrillicRare, false, true), Utf8(GreekRare, false, true),
                                      Utf8(AsciiRare, false, true)};
  return words[static_cast<int>(script)];
}

std::string ScriptText(Script script, uint64_t size, uint64_t seed) {
  std::mt19937_64 random(seed);
  const std::vector<std::u32string>& words = Words(script);
  std::uniform_int_distribution<size_t> word(0, words.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string text;
  text.reserve(size + 256);
  // Divided first, so a size under 10 gives 0 and the first word is the rare one.
  const uint64_t rare_at = size / 10 * 9;
  bool rare_written = false;
  bool sentence_start = true;
  size_t line_characters = 0;
  int lines_in_paragraph = 0;
  while (text.size() < size) {
    std::u32string_view next = words[word(random)];
    // Replaces the word just drawn. A turn has to begin in the last tenth for this to happen, so
    // size must be many words long.
    if (!rare_written && text.size() >= rare_at) {
      next = Rare(script);
      rare_written = true;
    }
    // The 2 leaves room for the blank before the word and a full stop after it: 62 + 8 + 2 is 72
    // and fits, 63 + 8 + 2 starts a new line.
    if (line_characters + next.size() + 2 > 72) {
      text.push_back('\n');
      line_characters = 0;
      if (++lines_in_paragraph == 6 + percent(random) % 5) {
        text.push_back('\n');
        lines_in_paragraph = 0;
      }
    } else if (line_characters > 0) {
      text.push_back(' ');
      ++line_characters;
    }
    const bool capitals = next != Rare(script) && percent(random) < 2;
    text += Utf8(next, sentence_start && next != Rare(script), capitals);
    line_characters += next.size();
    sentence_start = percent(random) < 12;
    if (sentence_start) {
      text.push_back('.');
      ++line_characters;
    }
  }
  text.push_back('\n');
  return text;
}

}  // namespace quire::bench
