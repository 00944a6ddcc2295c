/*
 * Turns untrusted bytes into text that a terminal prints rather than obeys. ShownSafely walks the
 * bytes once, asks CharacterLength about each one above ASCII, and either copies the whole
 * character or has AppendHex spell out the byte. Its output holds no controls and no broken UTF-8,
 * so passing it through again changes nothing.
 */
#include "check/shown_safely.h"

#include <cstdint>

#include "text/utf8_check.h"

namespace quire {

namespace {

void AppendHex(std::string& out, uint8_t byte) {
  constexpr char Digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += Digits[byte >> 4];
  out += Digits[byte & 15];
}

// How many bytes the well-formed UTF-8 character at `at` takes; 0 when the
// bytes there are not one.
size_t CharacterLength(std::string_view text, size_t at) {
  const Utf8Lead lead = Utf8LeadOf(static_cast<uint8_t>(text[at]));
  // `needed` counts the bytes after the lead, so a three-byte character with only two bytes left
  // is refused before any read past the end.
  if (lead.needed == 0 || at + lead.needed >= text.size()) return 0;
  for (size_t i = 1; i <= lead.needed; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    // Only the second byte has limits that depend on the lead; they shut out overlong forms and
    // surrogates.
    const uint8_t low = i == 1 ? lead.low : 0x80;
    const uint8_t high = i == 1 ? lead.high : 0xBF;
    if (next < low || next > high) return 0;
  }
  return 1 + lead.needed;
}

}  // namespace

std::string ShownSafely(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte < 0x20 || byte == 0x7f) {
      out += '^';
      // Flipping bit 6 gives the caret letter: 0x1B becomes 0x5B, shown as ^[, and 0x7F becomes
      // 0x3F, shown as ^?.
      out += static_cast<char>(byte ^ 0x40);
      ++i;
    } else if (byte < 0x80) {
      out += text[i++];
    } else if (const size_t length = CharacterLength(text, i); length == 0) {
      AppendHex(out, byte);
      // Steps one byte only, so a good character right after a broken one is still found.
      ++i;
    } else if (byte == 0xC2 && static_cast<uint8_t>(text[i + 1]) < 0xA0) {
      // U+0085, stored as C2 85, comes out as \xC2\x85, while U+00A0, stored as C2 A0, is kept.
      // CharacterLength has already shown that the second byte exists.
      AppendHex(out, byte);
      AppendHex(out, static_cast<uint8_t>(text[i + 1]));
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace quire
