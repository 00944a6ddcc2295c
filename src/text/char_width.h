// How many terminal columns a character takes, from the Unicode data
// (tools/gen_unicode_width.py writes the table): 0 for marks and format
// characters that stand on the character before them, 2 for East Asian wide
// and fullwidth characters and emoji shown as emoji, 1 for the rest, and
// WidthControl for C0, DEL and C1 controls, which a caller never sends to a
// terminal as text. A unit that is no character (NotUtf8 and up, see
// utf8_decode.h) is shown as U+FFFD, one column. Where terminals' own
// tables differ from these, tools/gen_unicode_width.py says how.
#pragma once

#include <string_view>

namespace quire {

constexpr int WidthControl = -1;

int CharWidthBeyondAscii(char32_t code);

inline int CharWidth(char32_t code) {
  if (code < 0x7F) return code >= 0x20 ? 1 : WidthControl;
  return CharWidthBeyondAscii(code);
}

// The same answer from the table of runs alone, which the fast BMP table is
// made from: slower, for holding the two against each other.
int CharWidthFromRuns(char32_t code);

// The Unicode version of the width table.
std::string_view CharWidthVersion();

}  // namespace quire
