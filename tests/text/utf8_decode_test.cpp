/*
 * Pins down DecodeUtf8 in two ways. A table fixes the result and the number of bytes taken for
 * chosen byte strings, malformed ones among them. A round trip then sends each code point except
 * the surrogates through EncodeUtf8 and back, which reaches far more characters than the table but
 * can make no malformed input.
 */
#include "text/utf8_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace quire {
namespace {

struct DecodeCase {
  const char* what;
  std::string bytes;
  // The code point, or NotUtf8 plus the first byte where no whole character starts. "\xE1\xB2"
  // gives NotUtf8 + 0xE1 with length 1, so the 0xB2 is left for the next call.
  char32_t unit;
  size_t length;
};

TEST(DecodeUtf8, TakesOneWholeCharacterOrOneByte) {
  const DecodeCase cases[] = {
      {"ASCII", "a", U'a', 1},
      {"two bytes", "\xD0\xB2", U'в', 2},
      {"three bytes", "\xE1\xB2\x80", U'\u1C80', 3},
      {"four bytes", "\xF0\x90\x90\x80", U'\U00010400', 4},
      {"highest code point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"past the highest", "\xF4\x90\x80\x80", NotUtf8 + 0xF4, 1},
      {"overlong two bytes", "\xC1\xBF", NotUtf8 + 0xC1, 1},
      {"overlong three bytes", "\xE0\x9F\xBF", NotUtf8 + 0xE0, 1},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", NotUtf8 + 0xF0, 1},
      {"surrogate", "\xED\xA0\x80", NotUtf8 + 0xED, 1},
      {"last before surrogates", "\xED\x9F\xBF", U'\uD7FF', 3},
      {"stray continuation", "\x80", NotUtf8 + 0x80, 1},
      {"cut short at the end", "\xE1\xB2", NotUtf8 + 0xE1, 1},
      {"cut short by another lead", "\xD0\xD0\xB2", NotUtf8 + 0xD0, 1},
      {"cut short by ASCII",
       "\xE1\xB2"
       "a",
       NotUtf8 + 0xE1, 1},
      {"no lead byte", "\xFF", NotUtf8 + 0xFF, 1},
  };
  for (const DecodeCase& c : cases) {
    size_t length = 0;
    const char32_t unit = DecodeUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), &length);
    EXPECT_EQ(unit, c.unit) << c.what;
    EXPECT_EQ(length, c.length) << c.what;
  }
}

TEST(DecodeUtf8, EncodesEveryCharacterBackToItsBytes) {
  for (char32_t code = 0; code < 0x110000; ++code) {
    if (code >= 0xD800 && code < 0xE000) continue;  // surrogates are no characters
    unsigned char bytes[4];
    const size_t width = EncodeUtf8(code, bytes);
    size_t length = 0;
    // Only the bytes just written are offered, so the unset rest of the array cannot pass for part
    // of the character.
    ASSERT_EQ(DecodeUtf8(bytes, width, &length), code);
    ASSERT_EQ(length, width);
  }
}

}  // namespace
}  // namespace quire
