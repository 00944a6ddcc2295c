// Text from a book made safe to print: every control a terminal could act
// on becomes visible characters, and readable text stays as it is.
#include "check/shown_safely.h"

#include <gtest/gtest.h>

namespace quire::testing {
namespace {

TEST(ShownSafely, ControlsBecomeVisibleAndTextStaysAsItIs) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"CH1.TXT", "CH1.TXT"},
      {"SUB\\BS.TXT ^ caret", "SUB\\BS.TXT ^ caret"},
      {std::string("\0\x01\x07\x08\x09\x0a\x0d\x1b\x1f", 9), "^@^A^G^H^I^J^M^[^_"},
      {"\x7f", "^?"},
      {"\x1b]0;PWN\x07\x1b[2J", "^[]0;PWN^G^[[2J"},
      {"Caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x93\x96", "Caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x93\x96"},  // é, ─, a book
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},  // U+00A0 is no control
      {"\xc2\x9b"
       "2J",
       "\\xC2\\x9B2J"},                              // U+009B, the one-character CSI
      {"\xc2\x80\xc2\x9f", "\\xC2\\x80\\xC2\\x9F"},  // the first and last C1 controls
      {"\x9b"
       "2J",
       "\\x9B2J"},  // a lone C1 byte, no UTF-8
      {"\x82"
       "CHAP.TXT",
       "\\x82CHAP.TXT"},                             // code page 437's é
      {"\xc3", "\\xC3"},                             // a character cut off
      {"\xc3(", "\\xC3("},                           // a lead without its byte
      {"\xc0\xaf", "\\xC0\\xAF"},                    // an overlong slash
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past the last code point
      {"\xe2\x94", "\\xE2\\x94"},                    // three bytes cut to two
  };
  for (const auto& c : cases) EXPECT_EQ(ShownSafely(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace quire::testing
