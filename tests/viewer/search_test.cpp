// Search: the question box, hit screens cell by cell near the start, in the
// middle, near the end and across a slide, the end message, the case rule,
// and the keys typed ahead.
#include "viewer/search.h"

#include <cstring>
#include <memory>

#include "console/keyboard.h"
#include "text/chapter_source.h"
#include "toolkit/state.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

// A numbered chapter whose listed lines also hold the word "needle".
std::string ChapterWithHits(int lines, std::vector<int> hits) {
  std::string s;
  for (int i = 1; i <= lines; ++i) {
    s += "Line " + std::to_string(i);
    if (std::find(hits.begin(), hits.end(), i) != hits.end()) s += " has a Needle in it";
    s += "\r\n";
  }
  return s;
}

class SearchTest : public ViewerTest {
 protected:
  // Runs the search command on its own over the scripted keys.
  void Search() {
    try {
      SearchCommand();
    } catch (const ScriptExhausted&) {
      ADD_FAILURE() << "the search waited for a key the script does not hold";
    }
  }

  // A hit screen: rows 1..24 hold file lines from `first` (blank past
  // `count` lines), the hit row's characters in swapped colours.
  void ExpectHitScreen(int first, int count, int hit_row) {
    for (int row = 1; row <= PageLines; ++row) {
      const std::string want = row <= count ? Padded(model.line(first + row - 1)) : Padded("");
      EXPECT_EQ(RowText(row), want) << "row " << row;
      const size_t len = row <= count ? model.line(first + row - 1).size() : 0;
      for (int c = 1; c <= 80; ++c) {
        const bool swapped = row == hit_row && static_cast<size_t>(c) <= len;
        const uint8_t want_attr = swapped ? Attr(TextPaper, TextInk) : Attr(TextInk, TextPaper);
        if (AttrAt(c, row) != want_attr) {
          ADD_FAILURE() << "row " << row << " column " << c << ": " << RowAttrs(row);
          break;
        }
      }
    }
    ExpectHitPrompt();
  }

  // Row 25 of a hit screen: the prompt from column 9, two pieces blinking.
  void ExpectHitPrompt() {
    EXPECT_EQ(RowText(25), Padded("        Press [Enter] to continue search. Press any other key to cancel."));
    for (int c = 1; c <= 80; ++c) {
      const bool blink = (c >= 16 && c <= 20) || (c >= 49 && c <= 61);
      EXPECT_EQ(AttrAt(c, 25), Attr(BarInk, BarPaper, blink)) << "column " << c;
    }
  }
};

struct HitCase {
  const char* name;
  int lines;
  int hit;
  int first;  // file line on row 1
  int count;  // rows with text
  int hit_row;
  int bottom_line;  // file line at the bottom after leaving with another key
  int64_t buffer_end;
};

class HitScreens : public SearchTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitScreens, HitShownWithTenLinesAboveAndRoomBelow) {
  const HitCase& c = GetParam();
  CapturingBackend capturing;
  UseBackend(capturing);
  SoundOn = false;
  Chapter(ChapterWithHits(c.lines, {c.hit}));
  Type("needle\r");
  capturing.capture_at = next_key_ms + 1000;
  Press({C('x')});
  Search();
  // Rows 1..24 stay as the hit left them; the status row is the key help.
  for (int row = 1; row <= PageLines; ++row) {
    const std::string want = row <= c.count ? Padded(model.line(c.first + row - 1)) : Padded("");
    EXPECT_EQ(RowText(row), want) << "row " << row;
  }
  ExpectStatusLine();
  EXPECT_EQ(FileLineOfSlot(BottomLine), c.bottom_line);
  EXPECT_EQ(BufferEndLine, c.buffer_end) << "the window slides only past slot 375";
  EXPECT_EQ(CurrentKey, NoKey);
  EXPECT_EQ(ActiveRegion().bottom, 24);
  EXPECT_EQ(WindowFault(), "");
  // The hit screen itself, cell by cell, as it waited for the key.
  ASSERT_FALSE(capturing.cells.empty());
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  ExpectHitScreen(c.first, c.count, c.hit_row);
}

INSTANTIATE_TEST_SUITE_P(Hits, HitScreens,
                         ::testing::Values(HitCase{"NearStart", 100, 5, 1, 24, 5, 24, 100},
                                           HitCase{"Middle", 1000, 50, 40, 24, 11, 63, 400},
                                           HitCase{"NearEnd", 55, 50, 40, 16, 11, 55, 55},
                                           HitCase{"OneLineAfter", 51, 50, 40, 12, 11, 51, 51},
                                           HitCase{"OnTheLastLine", 50, 50, 40, 11, 11, 50, 50},
                                           HitCase{"FirstLine", 100, 1, 1, 24, 1, 24, 100},
                                           // Slot 370 of a window with more text behind it shows the lines
                                           // up to slot 383; no slide yet.
                                           HitCase{"BeforeTheSlide", 1000, 370, 360, 24, 11, 383, 400},
                                           // Found after the scan slid the window on.
                                           HitCase{"AfterTheSlide", 1000, 700, 690, 24, 11, 713, 1000},
                                           HitCase{"InTheTail", 1000, 995, 985, 16, 11, 1000, 1300}),
                         [](const ::testing::TestParamInfo<HitCase>& info) { return info.param.name; });

TEST_F(SearchTest, HitScreenCellByCellWhileItWaits) {
  CapturingBackend capturing;
  UseBackend(capturing);
  SoundOn = false;
  Chapter(ChapterWithHits(1000, {50, 51}));
  Type("needle\r");
  Press({C(13)});  // passes the first hit
  capturing.capture_at = next_key_ms + 1000;
  Press({C('x')});  // leaves the second
  SearchCommand();
  ASSERT_FALSE(capturing.cells.empty());
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  // The second hit, with the first among the lines above it in text colours.
  ExpectHitScreen(41, 24, 11);
  EXPECT_EQ(FileLineOfSlot(BottomLine), 64);
}

TEST_F(SearchTest, QuestionBoxIsCentredWith45CharacterField) {
  CapturingBackend capturing;
  UseBackend(capturing);
  Chapter(NumberedLines(100));
  capturing.capture_at = next_key_ms + 1000;
  Press({C(27)});  // ends the empty answer: every line is a hit
  Press({C(27)});  // leaves the first hit
  SearchCommand();
  ASSERT_FALSE(capturing.cells.empty());
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  EXPECT_EQ(RowText(10, 16, 64), "\xC9" + std::string(47, '\xCD') + "\xBB");
  EXPECT_EQ(RowText(11, 16, 64), "\xBA " + std::string("          What are you looking for?          ") + " \xBA");
  EXPECT_EQ(RowText(12, 16, 64), "\xBA" + std::string(47, ' ') + "\xBA");
  EXPECT_EQ(RowText(13, 16, 64), "\xC8" + std::string(47, '\xCD') + "\xBC");
  // Behind the box the text area was cleared in the text colours.
  EXPECT_EQ(RowText(1), Padded(""));
  EXPECT_EQ(AttrAt(1, 1), Attr(TextInk, TextPaper));
  EXPECT_EQ(AttrAt(18, 12), Attr(BoxInk, BoxPaper));
}

TEST_F(SearchTest, CaseFoldsOnlyAsciiLetters) {
  SoundOn = false;
  // Lines 2, 4 and 5 hold "the" in some case; 0x87 and 0x80 are a letter of
  // the code page in its two cases, which match only themselves.
  Chapter("nothing\r\nThe start\r\nno\r\nTHE END\r\nan other\r\nx\x87y\r\nx\x80y\r\n");
  Type("tHe\r");
  Press({C(13), C(13), C(13), C(27)});  // three hits, then the end message
  Search();
  EXPECT_TRUE(backend.script_empty()) << "exactly three hit screens and the end message";

  Type("\x80\r");
  Press({C('x')});
  Search();
  EXPECT_EQ(BottomLine, 7) << "the one hit is the last line";
  EXPECT_EQ(AttrAt(1, 6), Attr(TextInk, TextPaper));
  EXPECT_EQ(AttrAt(1, 7), Attr(TextPaper, TextInk));
}

// Enter on an empty answer, or Esc at once: every line that is not empty is
// a hit. Typing then Esc searches for what was typed.
TEST_F(SearchTest, EmptyAnswerHitsEveryNonEmptyLine) {
  SoundOn = false;
  for (const uint8_t end : {uint8_t{13}, uint8_t{27}}) {
    Chapter("\r\n\r\nfirst\r\n\r\nsecond\r\nthird\r\n");
    Press({C(end)});
    Press({C(13), C('x')});
    Search();
    EXPECT_EQ(BottomLine, 6) << "hits on lines 3 and 5; left on 5, the page ends at 6";
    EXPECT_EQ(AttrAt(1, 5), Attr(TextPaper, TextInk));
  }
  Chapter("abc\r\nxyz\r\nxABCx\r\n");
  Type("abc");
  Press({C(27), C(13), C('x')});
  Search();
  EXPECT_EQ(AttrAt(1, 3), Attr(TextPaper, TextInk)) << "Esc still searched, for ABC";
}

TEST_F(SearchTest, EndMessageAfterTheLastHit) {
  CapturingBackend capturing;
  UseBackend(capturing);
  Chapter(ChapterWithHits(1000, {10}));
  Type("needle\r");
  Press({C(13)});
  capturing.capture_at = next_key_ms + 1000;
  Press({C('x')});
  SearchCommand();
  ASSERT_FALSE(capturing.cells.empty());
  std::vector<uint8_t> after(CellMemory, CellMemory + CellBytes);
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(RowText(row), Padded("")) << "row " << row;
    EXPECT_EQ(AttrAt(40, row), Attr(TextInk, TextPaper));
  }
  EXPECT_EQ(RowText(25), Padded("     Nothing found.                               Press any key to continue."));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(AttrAt(c, 25), Attr(BarInk, BarPaper)) << "column " << c;
  std::copy(after.begin(), after.end(), CellMemory);
  ExpectStatusLine();
  EXPECT_EQ(BottomLine, LastLine + 1) << "the viewer's page then shows the chapter's end";
  EXPECT_EQ(HasLaterText, 0);
  EXPECT_EQ(FileLineOfSlot(LastLine), 1000);
  EXPECT_EQ(CurrentKey, NoKey);
}

TEST_F(SearchTest, EmptyChapterGoesStraightToTheEndMessage) {
  Chapter("");
  Type("a\r");
  Press({C('x')});
  Search();
  EXPECT_EQ(BottomLine, 1);
  EXPECT_TRUE(backend.script_empty());
  ExpectStatusLine();
}

// A second Enter typed while the scan runs passes the next hit at once.
TEST_F(SearchTest, EnterTypedAheadPassesTheNextHit) {
  SoundOn = false;
  Chapter(ChapterWithHits(300, {10, 100, 200}));
  Type("needle\r");
  Press({C(13)});
  AlsoNow({C(13)});
  Press({C('x')});
  Search();
  EXPECT_EQ(BottomLine, 213) << "left on the third hit";
  EXPECT_TRUE(backend.script_empty());
}

// A click does nothing on a hit screen; on the end message it ends the wait.
TEST_F(SearchTest, MouseClickOnlyEndsTheEndMessage) {
  SoundOn = false;
  backend.set_mouse_present(true);
  Chapter(ChapterWithHits(100, {10}));
  Type("needle\r");
  backend.Click(1);
  Press({C(13)});
  backend.Click(1);  // closes "Nothing found."
  Search();
  EXPECT_EQ(BottomLine, LastLine + 1);
  EXPECT_EQ(InputText.view(), std::string(1, static_cast<char>(NavAccept)));
}

// Found from the viewer: its next page ends with the hit screen's last line,
// now all in the text colours.
TEST_F(ViewerTest, ViewerShowsTheHitScreensLinesAfterTheSearch) {
  SoundOn = false;
  Chapter(ChapterWithHits(1000, {50}));
  Press({C('s')});
  Type("needle\r");
  Press({C('x'), C(27)});
  View();
  ASSERT_EQ(passes.size(), 2u);
  ExpectPage(Pass(0), 40, 24);
  EXPECT_EQ(Pass(0).bottom, 63);
}

TEST_F(ViewerTest, CtrlQFSearchesInEitherCase) {
  SoundOn = false;
  for (const uint8_t f : {uint8_t{'f'}, uint8_t{'F'}, uint8_t{6}}) {
    Chapter(ChapterWithHits(100, {50}));
    passes.clear();
    Press({C(17), C(f)});
    Type("needle\r");
    Press({C('x'), C(27)});
    View();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(Pass(0).bottom, 63);
  }
}

// A decoded chapter is searched by its characters without regard to case:
// "łEBA" finds the line with "Łeba", and the hit screen shows the decoded
// line as the page does, cell by cell.
TEST_F(ViewerTest, DecodedWordFoundAndShownAsDecoded) {
  SoundOn = false;
  Preferences.encoding = EncodingChoice::Auto;
  decoded_as = TextEncoding::Utf8;
  CapturingBackend capturing;
  UseBackend(capturing);
  std::string chapter = NumberedLines(49) +
                        "\xC5\x81"
                        "eba, na\xC3\xAF"
                        "ve caf\xC3\xA9 \xE6\x97\xA5\r\n" +
                        NumberedLines(50, "Line ", 51);
  Chapter(chapter);
  Press({C('s')});
  script->Paste(
      "\xC5\x82"
      "EBA");
  Press({C(13)});
  capturing.capture_at = next_key_ms + 1000;
  Press({C('x'), C(27)});
  View();
  ASSERT_FALSE(capturing.cells.empty());
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  EXPECT_EQ(RowText(10), Padded("Line 49"));
  // The cells hold the characters, each beside its nearest glyph: the wide
  // one takes two.
  const std::string hit = "Leba, na\x8Bve caf\x82 ? ";
  EXPECT_EQ(RowText(11), Padded(hit));
  EXPECT_EQ(ShownRow(11).substr(0, 23),
            "\xC5\x81"
            "eba, na\xC3\xAF"
            "ve caf\xC3\xA9 \xE6\x97\xA5");
  for (int c = 1; c <= 80; ++c) {
    const bool swapped = static_cast<size_t>(c) <= hit.size();
    EXPECT_EQ(AttrAt(c, 11), swapped ? Attr(TextPaper, TextInk) : Attr(TextInk, TextPaper)) << "column " << c;
  }
  EXPECT_EQ(RowText(12), Padded("Line 51"));
}

// Search in every script: a decoded chapter's lines are matched by Unicode
// case folding, the query typed (as a paste, the way the terminal sends
// it) in the other case; the hit screen shows the line that holds it.
struct ScriptCase {
  const char* name;
  TextEncoding encoding;
  std::string line;   // file line 20 of the chapter, in its encoding
  std::string query;  // UTF-8
  bool found;
};

class ScriptSearch : public SearchTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptSearch, HitByCaseFolding) {
  const ScriptCase& c = GetParam();
  CapturingBackend capturing;
  UseBackend(capturing);
  SoundOn = false;
  decoded_as = c.encoding;
  Chapter(NumberedLines(19) + c.line + "\r\n" + NumberedLines(30, "Line ", 21));
  ChapterFile.SetEncoding(c.encoding);
  script->Paste(c.query);
  Press({C(13)});
  capturing.capture_at = next_key_ms + 1000;
  Press({C('x')});
  Search();
  ASSERT_FALSE(capturing.cells.empty());
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  if (c.found) {
    ExpectHitScreen(10, 24, 11);
  } else {
    EXPECT_EQ(RowText(25), Padded("     Nothing found.                               Press any key to continue."));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptSearch,
    ::testing::Values(
        // война и мир, ВОЙНА
        ScriptCase{"Russian", TextEncoding::Utf8,
                   "\xD0\xB2\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 \xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80",
                   "\xD0\x92\xD0\x9E\xD0\x99\xD0\x9D\xD0\x90", true},
        // ВОЙНА И МИР, мир
        ScriptCase{"RussianInCapitals", TextEncoding::Utf8,
                   "\xD0\x92\xD0\x9E\xD0\x99\xD0\x9D\xD0\x90 \xD0\x98 \xD0\x9C\xD0\x98\xD0\xA0",
                   "\xD0\xBC\xD0\xB8\xD1\x80", true},
        // A letter the line does not hold: мор
        ScriptCase{"RussianAbsent", TextEncoding::Utf8,
                   "\xD0\xB2\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 \xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80",
                   "\xD0\xBC\xD0\xBE\xD1\x80", false},
        // η σοφία, ΣΟΦΊΑ
        ScriptCase{"Greek", TextEncoding::Utf8, "\xCE\xB7 \xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1",
                   "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91", true},
        // ὁ λόγος, ΛΌΓΟΣ: the final sigma folds as sigma does
        ScriptCase{"GreekFinalSigma", TextEncoding::Utf8, "\xE1\xBD\x81 \xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82",
                   "\xCE\x9B\xCE\x8C\xCE\x93\xCE\x9F\xCE\xA3", true},
        // Accents are letters of their own: ΣΟΦΙΑ does not find σοφία
        ScriptCase{"GreekWithoutTheAccent", TextEncoding::Utf8, "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1",
                   "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", false},
        // çağdaş, ÇAĞDAŞ
        ScriptCase{"Turkish", TextEncoding::Utf8, "\xC3\xA7\x61\xC4\x9F\x64\x61\xC5\x9F",
                   "\xC3\x87\x41\xC4\x9E\x44\x41\xC5\x9E", true},
        // İSTANBUL, İstanbul: dotted capital I folds to i and a dot above
        ScriptCase{"TurkishDottedCapitalI", TextEncoding::Utf8, "\xC4\xB0STANBUL", "\xC4\xB0stanbul", true},
        // İstanbul is not found by a plain i
        ScriptCase{"TurkishDottedIIsNotPlainI", TextEncoding::Utf8, "\xC4\xB0stanbul", "istanbul", false},
        // kırmızı, KIRMIZI: dotless ı folds to itself, never to the i that I folds to
        ScriptCase{"TurkishDotlessI", TextEncoding::Utf8, "k\xC4\xB1rm\xC4\xB1z\xC4\xB1", "KIRMIZI", false},
        ScriptCase{"TurkishDotlessIAsTyped", TextEncoding::Utf8, "K\xC4\xB1RM\xC4\xB1Z\xC4\xB1",
                   "k\xC4\xB1rm\xC4\xB1z\xC4\xB1", true},
        // 日本語の本, 日本語
        ScriptCase{"Japanese", TextEncoding::Utf8, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x9C\xAC",
                   "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", true},
        // Full-width Latin letters fold too: ｑｕｉｒｅ, ＱＵＩＲＥ
        ScriptCase{"JapaneseFullWidthLatin", TextEncoding::Utf8,
                   "\xEF\xBD\x91\xEF\xBD\x95\xEF\xBD\x89\xEF\xBD\x92\xEF\xBD\x85",
                   "\xEF\xBC\xB1\xEF\xBC\xB5\xEF\xBC\xA9\xEF\xBC\xB2\xEF\xBC\xA5", true},
        // Latin-1 is searched by its characters too: Straße, STRASSE
        ScriptCase{"Latin1", TextEncoding::Latin1,
                   "Stra\xDF"
                   "e",
                   "STRASSE", true},
        // A code page 437 chapter keeps its own search: its bytes, a..z
        // folded; a typed é is its byte 0x82, and Cyrillic is in none of it.
        ScriptCase{"Cp437Byte", TextEncoding::Cp437, "caf\x82", "CAF\xC3\xA9", true},
        ScriptCase{"Cp437OtherCase", TextEncoding::Cp437, "caf\x82", "CAF\xC3\x89", false},
        ScriptCase{"Cp437Cyrillic", TextEncoding::Cp437, "\xD0\xB2\xD0\xBE", "\xD0\xB2", false}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

// A hit is a match among the characters a slot keeps: the first 79 cells.
TEST_F(SearchTest, ADecodedMatchPastTheKeptCharactersIsNoHit) {
  CapturingBackend capturing;
  UseBackend(capturing);
  SoundOn = false;
  decoded_as = TextEncoding::Utf8;
  const std::string ya = "\xD1\x8F";  // я
  std::string row;
  for (int i = 0; i < 78; ++i) row += ya;
  // "ям" ends in cell 79 of line 6 and in cell 80 of line 7.
  Chapter(NumberedLines(5) + row + "\xD0\xBC\xD0\xB8\xD1\x80\r\n" + row + ya + "\xD0\xBC\r\n" + NumberedLines(5));
  ChapterFile.SetEncoding(TextEncoding::Utf8);
  script->Paste(ya + "\xD0\x9C");
  Press({C(13)});
  capturing.capture_at = next_key_ms + 1000;
  Press({C(13)});  // passes line 6
  Press({C('x')});
  Search();
  EXPECT_TRUE(backend.script_empty());
  ASSERT_FALSE(capturing.cells.empty());
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  EXPECT_EQ(RowText(6), Padded(model.line(6)));
  EXPECT_EQ(AttrAt(1, 6), Attr(TextPaper, TextInk)) << "line 6 is the hit";
  EXPECT_EQ(AttrAt(1, 7), Attr(TextInk, TextPaper));
  ExpectHitPrompt();
  // After it, line 7 is none: the end message closes with the x.
  EXPECT_EQ(BottomLine, LastLine + 1);
}

// Bytes held once, that cannot be read a second time.
class OnceSource : public ChapterSource {
 public:
  explicit OnceSource(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t ReadAt(uint64_t offset, char* into, size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const size_t n = std::min<size_t>(size, bytes_.size() - static_cast<size_t>(offset));
    std::memcpy(into, bytes_.data() + offset, n);
    return n;
  }

 private:
  std::string bytes_;
};

// A decoded chapter that cannot be read again for the search is searched
// as its slots show it, rather than not at all.
TEST_F(SearchTest, ADecodedChapterReadOnlyOnceIsSearchedAsShown) {
  SoundOn = false;
  decoded_as = TextEncoding::Latin1;
  const std::string chapter = NumberedLines(5) + "caf\xE9 L\xE9on\r\n" + NumberedLines(5);
  Chapter(chapter);
  ChapterFile.Open(std::make_unique<OnceSource>(chapter), "once");
  ChapterFile.SetEncoding(TextEncoding::Latin1);
  script->Paste("CAF\xC3\xA9");
  Press({C(13), C('x')});
  Search();
  EXPECT_EQ(AttrAt(1, 6), Attr(TextPaper, TextInk)) << "line 6 is the hit";
  EXPECT_TRUE(backend.script_empty());
}

// With book search on, a decoded chapter's scan goes on through the book's
// chapters like any other; covered for code page 437 in book_search_test.

}  // namespace
}  // namespace quire::testing
