/*
 * Checks the mappings between code page 437 bytes and Unicode, and the two glyph tables built for
 * output. Known pairs and a round trip over all 256 bytes pin Cp437ToUnicode and UnicodeToCp437.
 * Those results then serve as the reference for Utf8Glyphs, whose text is decoded again and
 * compared. Cp437ToAscii is checked next, and it is in turn what AsciiGlyphs must fall back to
 * wherever the terminal offers no usable line-drawing character.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace quire {
namespace {

TEST(Cp437, GlyphsOfWellKnownBytes) {
  const std::pair<int, char32_t> known[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0A, U'◙'}, {0x0D, U'♪'},
      {0x10, U'►'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'Ç'},
      {0x81, U'ü'}, {0x9B, U'¢'}, {0x9E, U'₧'}, {0xA8, U'¿'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xBA, U'║'},
      {0xC4, U'─'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDA, U'┌'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE1, U'ß'},
      {0xE3, U'π'}, {0xEC, U'∞'}, {0xF1, U'±'}, {0xF8, U'°'}, {0xFD, U'²'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, glyph] : known) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(byte)), glyph) << "byte " << byte;
  }
}

TEST(Cp437, EveryByteIsAPrintableGlyphAndMapsBack) {
  // The counter is an int because a uint8_t wraps from 255 to 0 and would never reach 256.
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    // Rules out the C0 controls, DELETE and the C1 controls. The range stops below 0xA0 because
    // byte 0xFF maps to the no-break space, U+00A0.
    EXPECT_FALSE(cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) << "byte " << b;
    // Distinct glyphs: each one leads back to its own byte (0 shares the blank).
    EXPECT_EQ(UnicodeToCp437(cp), b == 0 ? 32 : b) << "byte " << b;
  }
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  // The way back accepts more characters than the way out gives: byte 0xE1 shows ß, yet Greek β
  // leads to it as well.
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);
  EXPECT_EQ(UnicodeToCp437(U'μ'), 0xE6);
}

// Decodes one UTF-8 encoded code point, or 0xFFFFFFFF when malformed.
char32_t DecodeUtf8(std::string_view s) {
  // The cast matters where char is signed: 0xC3 would be negative there and pass the test for less
  // than 0x80.
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  if (s.size() == 1 && b(0) < 0x80) return b(0);
  // For é, bytes C3 A9, this gives 0x03 << 6 | 0x29 = 0xE9.
  if (s.size() == 2 && (b(0) & 0xE0) == 0xC0) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  // Three bytes are enough, as the code page's glyphs all lie below U+10000. For █, bytes E2 96
  // 88, the parts 0x2000, 0x580 and 0x08 make 0x2588.
  if (s.size() == 3 && (b(0) & 0xF0) == 0xE0) {
    return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  }
  // No code point has this value, so text of another length or lead byte fails the comparison with
  // the table.
  return 0xFFFFFFFF;
}

TEST(Cp437, Utf8GlyphsEncodeTheTableAndCarryNoControlByte) {
  const GlyphTable glyphs = Utf8Glyphs();
  for (int b = 0; b < 256; ++b) {
    const Glyph& g = glyphs[b];
    EXPECT_FALSE(g.line_drawing);
    EXPECT_EQ(DecodeUtf8(g.text()), Cp437ToUnicode(static_cast<uint8_t>(b))) << "byte " << b;
    // The unsigned type lets the bytes of multi-byte glyphs, all 0x80 or above, pass the lower
    // bound.
    for (unsigned char c : g.text()) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "byte " << b;
  }
}

TEST(Cp437, AsciiFallbackIsPrintableAndNear) {
  for (int b = 0; b < 256; ++b) {
    const char c = Cp437ToAscii(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << b;
    if (b >= 0x20 && b <= 0x7E) {
      EXPECT_EQ(c, b);
    }
  }
  const std::pair<int, char> near[] = {
      {0x00, ' '}, {0x1A, '>'}, {0x1B, '<'}, {0x18, '^'}, {0x82, 'e'}, {0x8E, 'A'}, {0x99, 'O'},
      {0xA4, 'n'}, {0xB0, '#'}, {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '='}, {0xC9, '+'},
      {0xC5, '+'}, {0xD9, '+'}, {0xDB, '#'}, {0xDF, '#'}, {0xE0, 'a'}, {0xE1, 'B'}, {0xF1, '+'},
      {0xF6, '/'}, {0xFD, '2'}, {0xFE, '#'}, {0xFF, ' '},
  };
  for (const auto& [byte, ascii] : near) {
    EXPECT_EQ(Cp437ToAscii(static_cast<uint8_t>(byte)), ascii) << "byte " << byte;
  }
}

TEST(Cp437, LineDrawingSetWhereTheTerminalHasIt) {
  // xterm's acsc maps every VT100 name to itself.
  const GlyphTable vt100 = AsciiGlyphs("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~");
  // The VT100 set has single lines only, so double and single forms share a name: 0xC9 and 0xDA
  // both become 'l'.
  const std::pair<int, char> boxes[] = {
      {0xC9, 'l'}, {0xDA, 'l'}, {0xBB, 'k'}, {0xC8, 'm'}, {0xD9, 'j'}, {0xCD, 'q'}, {0xC4, 'q'}, {0xBA, 'x'},
      {0xC3, 't'}, {0xB4, 'u'}, {0xC2, 'w'}, {0xC1, 'v'}, {0xC5, 'n'}, {0xB1, 'a'}, {0xF8, 'f'}, {0xF1, 'g'},
  };
  for (const auto& [byte, name] : boxes) {
    EXPECT_TRUE(vt100[byte].line_drawing) << "byte " << byte;
    EXPECT_EQ(vt100[byte].text(), std::string(1, name)) << "byte " << byte;
  }
  EXPECT_FALSE(vt100['q'].line_drawing);
  EXPECT_EQ(vt100[0x82].text(), "e");

  // A terminal that maps names elsewhere is followed; one whose mapping
  // would send a control or an 8-bit byte, or that has none, gets ASCII.
  const GlyphTable other = AsciiGlyphs("qQx\x0el\xda");
  // The string is read in pairs, name then character to send: q goes to Q, x to 0x0E and l to
  // 0xDA. Only the first is usable, so 0xB3 and 0xDA below fall back to '|' and '+'.
  EXPECT_EQ(other[0xC4].text(), "Q");
  EXPECT_TRUE(other[0xC4].line_drawing);
  EXPECT_EQ(other[0xB3].text(), "|");
  EXPECT_FALSE(other[0xB3].line_drawing);
  EXPECT_EQ(other[0xDA].text(), "+");
  const GlyphTable none = AsciiGlyphs("");
  for (int b = 0; b < 256; ++b) {
    EXPECT_FALSE(none[b].line_drawing);
    EXPECT_EQ(none[b].text(), std::string(1, Cp437ToAscii(static_cast<uint8_t>(b))));
  }
}

}  // namespace
}  // namespace quire
