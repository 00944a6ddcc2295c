// Decoding chapters into the characters the screen shows: the decoding
// table, malformed UTF-8, pieces cut anywhere, the choice Auto makes, and
// lines read decoded.
#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "text/chapter_source.h"
#include "text/text_file.h"

namespace quire::testing {
namespace {

TEST(TextEncodingTest, DecodingTable) {
  struct Case {
    const char* bytes;
    TextEncoding encoding;
    std::string shown;
  } cases[] = {
      // Glyphs of the code page.
      {"caf\xC3\xA9 \xC3\xBC \xC3\xB1 \xC2\xA3 \xC3\x87", TextEncoding::Utf8, "caf\x82 \x81 \xA4 \x9C \x80"},
      {"\xE2\x94\x8C\xE2\x94\x80\xE2\x95\x97\xE2\x96\x88", TextEncoding::Utf8, "\xDA\xC4\xBB\xDB"},
      {"\xCE\x93\xCE\xB1\xCF\x80\xCE\xA9\xCE\xB2", TextEncoding::Utf8, "\xE2\xE0\xE3\xEA\xE1"},  // Γαπ Ω β
      {"\xC2\xA7\xC2\xB6\xE2\x86\x92", TextEncoding::Utf8, "\x15\x14\x1A"},  // § ¶ →: pictures of low bytes
      // The nearest plain letter or text.
      {"\xC5\x90rg \xC5\x91 \xC5\x82\xC3\xB8\xC4\x91", TextEncoding::Utf8, "Org o lod"},  // Ő ő ł ø đ
      {"\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x99 \xE2\x80\x94 \xE2\x80\xA6", TextEncoding::Utf8, "\"q\" ' - ..."},
      {"\xE2\x82\xAC \xEF\xAC\x81 \xEF\xBC\xA1 \xCE\xAC", TextEncoding::Utf8, "EUR fi A \xE0"},  // € ﬁ Ａ ά
      {"\xE2\x80\xA2", TextEncoding::Utf8, "\xF9"},  // a bullet's own glyph is the bell byte
      // No glyph and no plain letter.
      {"\xE6\x97\xA5 \xED\x95\x9C \xF0\x9F\x98\x80 \xE2\x97\x98", TextEncoding::Utf8, "? ? ? ?"},
      // Nothing shown for what takes no room.
      {"\xEF\xBB\xBFx e\xCC\x81 soft\xC2\xADhy \xE2\x80\x8B.", TextEncoding::Utf8, "x e softhy ."},
      // Bytes below 128 are themselves, controls included.
      {"\x07\x08\x09\x0A\x7F", TextEncoding::Utf8, "\x07\x08\x09\x0A\x7F"},
      // Malformed: one '?' a broken sequence, the breaking byte anew.
      {"a\xC3(b", TextEncoding::Utf8, "a?(b"},
      {"\xE2\x82"
       "A\xE2\x82\xAC",
       TextEncoding::Utf8, "?AEUR"},
      {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xFF", TextEncoding::Utf8,
       "?? ??? ???? ?"},  // overlong, surrogate, too high
      {"\x80\xBF\xC3\xA9", TextEncoding::Utf8, "??\x82"},
      {"end\xE2\x82", TextEncoding::Utf8, "end?"},
      // Latin-1: each byte is its code point.
      {"caf\xE9 \xFC \xF1 \xA3 \xC7 \xD8 \xA9", TextEncoding::Latin1, "caf\x82 \x81 \xA4 \x9C \x80 O (C)"},
      {"\x80\x9F soft\xADhy \xA0", TextEncoding::Latin1, "?? softhy \xFF"},
      // The screen's code page is shown byte for byte.
      {"\x82\xC4\xE2\x80\x9C", TextEncoding::Cp437, "\x82\xC4\xE2\x80\x9C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeText(c.bytes, c.encoding), c.shown) << ::testing::PrintToString(std::string(c.bytes));
  }
}

TEST(TextEncodingTest, NoCharacterBecomesAByteThatActsOnTheScreen) {
  // Bell, backspace, line feed and carriage return come only from themselves.
  for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
    const ShownCells cells = ShownFor(cp);
    for (uint8_t i = 0; i < cells.count; ++i) {
      const char b = cells.bytes[i];
      ASSERT_FALSE(b == 7 || b == 8 || b == 10 || b == 13 || b == 0) << std::hex << static_cast<uint32_t>(cp);
    }
  }
}

TEST(TextEncodingTest, PiecesCutAnywhereDecodeAsTheWhole) {
  const std::string bytes = "\xC5\x90r\xC3\xBClt \xE2\x80\xA6 e\xCC\x81 \xF0\x9F\x98\x80 \xC3(\r\n\xE2\x94\x80";
  const std::string whole = DecodeText(bytes, TextEncoding::Utf8);
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    TextDecoder decoder(TextEncoding::Utf8);
    std::string out(bytes.size() * TextDecoder::MostCellsPerByte + 6, '\0');
    size_t n = decoder.Decode(bytes.data(), cut, out.data());
    n += decoder.Decode(bytes.data() + cut, bytes.size() - cut, out.data() + n);
    n += decoder.Finish(out.data() + n);
    EXPECT_EQ(out.substr(0, n), whole) << "cut at " << cut;
  }
}

// A chapter of `bytes` and the encoding Auto gives it.
TextEncoding Detected(const std::string& bytes) {
  TempDir dir;
  dir.Write("c.txt", bytes);
  std::unique_ptr<FileRangeSource> source = FileRangeSource::Open("c.txt");
  EXPECT_NE(source, nullptr);
  return source ? DetectEncoding(*source) : TextEncoding::Latin1;
}

TEST(TextEncodingTest, AutoDecidesFromTheFirstMebibyte) {
  const size_t mib = size_t{1} << 20;
  const std::string ascii(mib - 1, 'a');
  const std::string piece(size_t{1} << 14, 'a');  // what is read at a time
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding want;
  } cases[] = {
      // Box drawing and accented letters of the code page itself.
      {"code page 437",
       "\xC9\xCD\xCD\xBB caf\x82 \x81"
       "ber \xA4 \x9C\r\n\xBA \x84\x94\x81 \xBA\r\n\xC8\xCD\xCD\xBC\r\n",
       TextEncoding::Cp437},
      {"code page 437 lines", "\xDA\xC4\xC4\xBF\r\n\xB3\x82\xB3\r\n\xC0\xC4\xC4\xD9\r\n", TextEncoding::Cp437},
      {"plain ASCII", "just ascii\r\n", TextEncoding::Cp437},
      {"empty", "", TextEncoding::Cp437},
      {"UTF-8", "caf\xC3\xA9\r\n", TextEncoding::Utf8},
      {"byte order mark alone", "\xEF\xBB\xBFplain\r\n", TextEncoding::Utf8},
      {"byte order mark, then malformed", "\xEF\xBB\xBF\x82\r\n", TextEncoding::Utf8},
      {"UTF-8 with one malformed byte", "caf\xC3\xA9 \x82\r\n", TextEncoding::Cp437},
      {"cut short at the end of the text", "caf\xC3\xA9 \xC3", TextEncoding::Cp437},
      {"malformed after a 26 does not count", "caf\xC3\xA9\x1a\x82", TextEncoding::Utf8},
      {"malformed past the first MiB does not count", "\xC3\xA9" + ascii + "\x82", TextEncoding::Utf8},
      {"multi-byte only past the first MiB", ascii + "a\xC3\xA9", TextEncoding::Cp437},
      {"a character cut by the MiB's end", ascii + "\xC3\xA9", TextEncoding::Utf8},
      {"a character across two reads", piece.substr(2) + "\xF0\x9F\x98\x80", TextEncoding::Utf8},
      {"a fault across two reads", piece.substr(2) + "\xF0\x9F\x98" + piece, TextEncoding::Cp437},
  };
  for (const Case& c : cases) EXPECT_EQ(Detected(c.bytes), c.want) << c.name;
}

TEST(TextEncodingTest, ChoicesByName) {
  EXPECT_EQ(EncodingChoiceNamed("cp437"), EncodingChoice::Cp437);
  EXPECT_EQ(EncodingChoiceNamed("utf-8"), EncodingChoice::Utf8);
  EXPECT_EQ(EncodingChoiceNamed("latin1"), EncodingChoice::Latin1);
  EXPECT_EQ(EncodingChoiceNamed("auto"), EncodingChoice::Auto);
  EXPECT_EQ(EncodingChoiceNamed("UTF-8"), std::nullopt);
}

// Lines read decoded: the characters shown are cut, the bytes are not.
TEST(TextEncodingTest, LinesReadDecodedCutShownCharactersAndKeepFileOffsets) {
  TempDir dir;
  std::string long_line;
  for (int i = 0; i < 100; ++i) long_line += "\xC3\xA9";  // 100 of é, 200 bytes
  const std::string bytes =
      "\xEF\xBB\xBF"
      "caf\xC3\xA9\r\n" +
      long_line + "\r\n\xE2\x80\xA6\r\nend";
  dir.Write("c.txt", bytes);
  TextFile f;
  ASSERT_TRUE(f.Open("c.txt"));
  f.SetEncoding(TextEncoding::Utf8);
  BoundedString<79> line;
  f.ReadLine(line);
  EXPECT_EQ(line.str(), "caf\x82");
  EXPECT_EQ(f.Position(), 10u);
  f.ReadLine(line);
  EXPECT_EQ(line.str(), std::string(79, '\x82'));
  EXPECT_EQ(f.Position(), 10u + 202u);
  BoundedString<2> narrow;
  f.ReadLine(narrow);  // the three cells of an ellipsis, cut to two
  EXPECT_EQ(narrow.str(), "..");
  f.ReadLine(line);
  EXPECT_EQ(line.str(), "end");
  EXPECT_TRUE(f.AtEnd());
  // A second reading position reads alike; a new Open is byte for byte again.
  TextFile copy;
  ASSERT_TRUE(copy.OpenCopyOf(f));
  copy.ReadLine(line);
  EXPECT_EQ(line.str(), "caf\x82");
  ASSERT_TRUE(f.Open("c.txt"));
  f.ReadLine(line);
  EXPECT_EQ(line.str(),
            "\xEF\xBB\xBF"
            "caf\xC3\xA9");
}

}  // namespace
}  // namespace quire::testing
