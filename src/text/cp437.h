// Code page 437: the screen's character set. A cell byte always shows as
// its glyph; nothing a cell holds is ever sent to a terminal as a control.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quire {

// The Unicode code point of a cell byte's glyph. Bytes 1..31 and 127 are
// their pictures (smileys, arrows, the house); 0 shows as a blank.
char32_t Cp437ToUnicode(uint8_t byte);

// Every code point that has a cell byte, with that byte, in code point
// order: each byte's glyph and the look-alikes UnicodeToCp437 knows.
using CodePointGlyph = std::pair<char32_t, uint8_t>;
std::span<const CodePointGlyph> GlyphsByCodePoint();

// The cell byte whose glyph is this code point, or -1 when there is none.
// ASCII code points 32..126 give themselves; a few look-alikes (Greek beta
// for sharp s, micro sign and mu) share a byte.
int UnicodeToCp437(char32_t code_point);

// The printable ASCII character nearest to a cell byte's glyph.
char Cp437ToAscii(uint8_t byte);

// How a terminal shows one cell byte: the bytes to send (one character:
// three bytes of UTF-8 at most), and whether they are meant for the
// terminal's line-drawing character set. Held in place, so that a table of
// them is small to build and to copy.
struct Glyph {
  std::string_view text() const { return {bytes.data(), size}; }
  std::array<char, 4> bytes{};
  uint8_t size = 0;
  bool line_drawing = false;
};
using GlyphTable = std::array<Glyph, 256>;

// Every byte's glyph in UTF-8.
GlyphTable Utf8Glyphs();

// Glyphs for a terminal without UTF-8: box and block characters from its
// line-drawing set where `acsc` (terminfo's pairs of VT100 name, terminal
// character) has them, everything else as the nearest ASCII character.
GlyphTable AsciiGlyphs(std::string_view acsc);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace quire
