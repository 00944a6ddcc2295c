// One character of UTF-8 text at a time, strictly: an overlong form, a
// surrogate, a code point past U+10FFFF, a stray continuation byte or a
// character cut short is one byte on its own, a unit that is no character
// (NotUtf8 plus the byte). Decoding from any byte that is not a
// continuation byte agrees with decoding from the text's start.
#pragma once

#include <cstddef>

namespace quire {

// Units above every code point stand for bytes that are not UTF-8.
constexpr char32_t NotUtf8 = 0x110000;

constexpr bool IsNotUtf8(char32_t unit) { return unit >= NotUtf8; }

// The unit at p, with `left` > 0 bytes from p on; *length is its bytes.
inline char32_t DecodeUtf8(const unsigned char* p, size_t left, size_t* length) {
  const unsigned char lead = p[0];
  *length = 1;
  if (lead < 0x80) return lead;
  const char32_t stray = NotUtf8 + lead;
  size_t need = 0;
  char32_t code = 0;
  // The second byte's range narrows for E0, ED, F0 and F4 (no overlong
  // forms, no surrogates, nothing past U+10FFFF).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return stray;
  }
  if (left <= need) return stray;
  for (size_t k = 1; k <= need; ++k) {
    const unsigned char next = p[k];
    if (next < low || next > high) return stray;
    low = 0x80;
    high = 0xBF;
    code = (code << 6) | (next & 0x3Fu);
  }
  *length = need + 1;
  return code;
}

// The UTF-8 form of a code point (not a NotUtf8 unit) into out[0..3];
// returns its bytes.
inline size_t EncodeUtf8(char32_t code, unsigned char* out) {
  if (code < 0x80) {
    out[0] = static_cast<unsigned char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
  return 4;
}

}  // namespace quire
