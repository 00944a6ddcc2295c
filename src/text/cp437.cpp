/*
 * Converts cell bytes to Unicode, to ASCII and to the bytes a terminal is sent, and finds the cell
 * byte for a code point. Both directions rest on one table indexed by byte: reading it forward
 * gives a glyph, and a sorted copy of it, joined with a few look-alikes, is searched for the way
 * back. The two glyph table builders return finished tables by value, one encoding each glyph as
 * UTF-8, the other starting from plain ASCII and replacing what the terminal's line-drawing pairs
 * cover.
 */
#include "text/cp437.h"

#include <algorithm>
#include <utility>

namespace quire {

namespace {

// The glyph of every byte, 16 to a line.
// clang-format off
constexpr char32_t CodePointOf[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

// The nearest ASCII character of every byte, 32 to a line. Lines and
// corners become - | = +, shades and blocks #.
constexpr char PlainLetterOf[257] =
    " oo*****#o#mfdd*><|!PS-|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--%%!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";
static_assert(sizeof(PlainLetterOf) == 257, "one character a byte");

// Box, block and symbol glyphs that VT100 line-drawing names cover; the
// double-line boxes take the single-line piece of the same shape.
constexpr std::pair<uint8_t, char> LineDrawingOf[] = {
    {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xBF, 'k'},
    {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'}, {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'}, {0xD9, 'j'}, {0xBC, 'j'},
    {0xBE, 'j'}, {0xBD, 'j'}, {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'}, {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'},
    {0xB6, 'u'}, {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'}, {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'}, {0xF8, 'f'},
    {0xF1, 'g'}, {0xFA, '~'}, {0xF9, '~'}, {0x07, '~'}, {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'}, {0x04, '`'},
    {0x18, '-'}, {0x19, '.'}, {0x1B, ','}, {0x1A, '+'},
};

// Code points that are not in the table but stand for one of its glyphs.
constexpr std::pair<char32_t, uint8_t> AliasesOf[] = {
    {0x03B2, 0xE1},  // Greek small beta: the sharp s glyph
    {0x03BC, 0xE6},  // Greek small mu: the micro sign
    {0x2126, 0xEA},  // ohm sign: capital omega
    {0x2211, 0xE4},  // n-ary summation: capital sigma
    {0x220A, 0xEE},  // small element of: epsilon
};

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return CodePointOf[byte]; }

char Cp437ToAscii(uint8_t byte) { return PlainLetterOf[byte]; }

// The table is built by the first call and kept in a static, so the returned span stays valid for
// later use and repeated calls cost nothing more. Initialising a local static is thread-safe, so
// several threads may make the first call together.
std::span<const CodePointGlyph> GlyphsByCodePoint() {
  static const auto sorted = [] {
    // The size is exactly the 255 bytes from 1 up plus the aliases. The two loops below must fill
    // every slot, as one left over would stay {0, 0} and sort to the front as a false entry for
    // code point 0.
    std::array<CodePointGlyph, 255 + std::size(AliasesOf)> table{};
    size_t n = 0;
    // Byte 0 shares the blank with byte 32; the blank means 32.
    for (int b = 1; b < 256; ++b) table[n++] = {CodePointOf[b], static_cast<uint8_t>(b)};
    for (const auto& alias : AliasesOf) table[n++] = alias;
    // Pairs compare by code point first and byte second, the order the binary search in
    // UnicodeToCp437 depends on.
    std::sort(table.begin(), table.end());
    return table;
  }();
  return sorted;
}

int UnicodeToCp437(char32_t code_point) {
  const std::span<const CodePointGlyph> sorted = GlyphsByCodePoint();
  // Byte 0 is the smallest second member, so the search lands on the first entry with this code
  // point, if there is one. For 0x03BC it finds the alias {0x03BC, 0xE6} and the result is 0xE6;
  // for 0 it stops at the blank's entry, 0x20, which differs, and the result is -1.
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), CodePointGlyph{code_point, 0});
  if (it == sorted.end() || it->first != code_point) return -1;
  return it->second;
}

// The lead byte carries the length mark and the top bits, and each byte after it six more bits.
// For 0x2588 the three-byte branch gives 0xE0 | 2 = 0xE2, then 0x80 | 0x16 = 0x96, then 0x80 |
// 0x08 = 0x88.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// The bytes are copied into the glyph, cut to the room it has, so callers may pass a view of a
// buffer they reuse or of a local variable.
Glyph GlyphOf(std::string_view text, bool line_drawing = false) {
  Glyph glyph;
  glyph.size = static_cast<uint8_t>(std::min(text.size(), glyph.bytes.size()));
  std::copy_n(text.begin(), glyph.size, glyph.bytes.begin());
  glyph.line_drawing = line_drawing;
  return glyph;
}

}  // namespace

GlyphTable Utf8Glyphs() {
  GlyphTable table;
  std::string utf8;
  for (size_t b = 0; b < 256; ++b) {
    // AppendUtf8 adds to what is there, so without this each glyph would begin with the ones
    // before it.
    utf8.clear();
    AppendUtf8(utf8, CodePointOf[b]);
    table[b] = GlyphOf(utf8);
  }
  return table;
}

GlyphTable AsciiGlyphs(std::string_view acsc) {
  GlyphTable table;
  // Every byte gets its ASCII form first, so an empty `acsc`, or one lacking a name, still leaves
  // a complete table.
  for (size_t b = 0; b < 256; ++b) table[b] = GlyphOf(std::string_view(&PlainLetterOf[b], 1));
  for (const auto& [byte, name] : LineDrawingOf) {
    // Steps by whole pairs, so that a terminal character is not taken for a name. Testing i + 1
    // skips an odd character at the end and holds for an empty string, where size() - 1 would wrap
    // around.
    for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
      const char shown = acsc[i + 1];
      // A pair that would send a control or an 8-bit byte is not used.
      if (acsc[i] != name || shown < 0x20 || shown > 0x7E) continue;
      table[byte] = GlyphOf(std::string_view(&shown, 1), true);
      // The first usable pair for a name wins; a pair passed over above lets a later one with the
      // same name be tried.
      break;
    }
  }
  return table;
}

}  // namespace quire
