// Search: the question box, hit screens cell by cell near the start, in the
// middle, near the end and across a slide, the end message, the case rule,
// and the keys typed ahead.
#include "viewer/search.h"
#include "console/keyboard.h"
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

// A decoded chapter is searched as shown: "leba" finds the line where
// L with stroke shows as its plain letter, and the hit screen shows the
// decoded line, cell by cell.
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
  Type("leba\r");
  capturing.capture_at = next_key_ms + 1000;
  Press({C('x'), C(27)});
  View();
  ASSERT_FALSE(capturing.cells.empty());
  std::copy(capturing.cells.begin(), capturing.cells.end(), CellMemory);
  EXPECT_EQ(RowText(10), Padded("Line 49"));
  const std::string hit = "Leba, na\x8Bve caf\x82 ?";
  EXPECT_EQ(RowText(11), Padded(hit));
  for (int c = 1; c <= 80; ++c) {
    const bool swapped = static_cast<size_t>(c) <= hit.size();
    EXPECT_EQ(AttrAt(c, 11), swapped ? Attr(TextPaper, TextInk) : Attr(TextInk, TextPaper)) << "column " << c;
  }
  EXPECT_EQ(RowText(12), Padded("Line 51"));
}

}  // namespace
}  // namespace quire::testing
