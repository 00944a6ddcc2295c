// Which chapters are decoded: a book's chapters show byte for byte unless
// the reader asks otherwise, Auto decodes UTF-8 and leaves code page 437
// alone, Latin-1 is decoded when asked for, and a text file's default is
// Auto. The first page, cell by cell: a decoded UTF-8 chapter's cells hold
// its own characters, each beside its nearest code page 437 glyph.
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

class DecodedViewTest : public ViewerTest {};

TEST_F(DecodedViewTest, FirstPageAsTheChoiceAsks) {
  const std::string utf8 = "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9 \xC5\x91 \xE2\x82\xAC";
  const std::string cp437 = "\xDA\xC4\xBF caf\x82 \x94 \x9C";
  const std::string latin1 = "caf\xE9 \xFC \xA9";
  struct Case {
    const char* name;
    std::optional<EncodingChoice> reader;
    EncodingChoice book;
    std::string bytes;
    std::string shown;
    std::string characters = {};  // in UTF-8, where the cells hold their own
  } cases[] = {
      {"a book's UTF-8 chapter, as today", std::nullopt, EncodingChoice::Cp437, utf8, utf8},
      {"a book's UTF-8 chapter, auto", EncodingChoice::Auto, EncodingChoice::Cp437, utf8, "\xDA\xC4\xBF caf\x82 o E",
       utf8},
      {"a book's code page 437 chapter, auto", EncodingChoice::Auto, EncodingChoice::Cp437, cp437, cp437},
      {"a text file, auto by default", std::nullopt, EncodingChoice::Auto, utf8, "\xDA\xC4\xBF caf\x82 o E", utf8},
      {"a text file read as code page 437", EncodingChoice::Cp437, EncodingChoice::Auto, utf8, utf8},
      {"Latin-1 when asked", EncodingChoice::Latin1, EncodingChoice::Cp437, latin1, "caf\x82 \x81 (C)"},
      {"Latin-1 is never guessed", EncodingChoice::Auto, EncodingChoice::Cp437, latin1, latin1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Preferences.encoding = c.reader;
    view.encoding = c.book;
    passes.clear();
    Chapter(c.bytes + "\r\nsecond\r\n");
    Press({C(27)});
    View();
    EXPECT_EQ(RowText(1), Padded(c.shown));
    if (!c.characters.empty()) {
      EXPECT_EQ(ShownRow(1).substr(0, c.characters.size()), c.characters);
    }
    EXPECT_EQ(RowText(2), Padded("second"));
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(AttrAt(col, 1), Attr(TextInk, TextPaper)) << col;
  }
}

}  // namespace
}  // namespace quire::testing
