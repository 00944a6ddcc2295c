// The fitted page of a decoded text: any character in its cells, lines
// wrapped to the reading width, a page as large as the terminal, and the
// moves, search and resizes held against a model of the wrapped rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"
#include "test_support.h"
#include "text/text_file.h"
#include "toolkit/preferences.h"
#include "toolkit/state.h"
#include "viewer/viewer.h"

namespace quire::testing {
namespace {

class TextViewTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    backend.set_shows_unicode(true);
    view.fits_terminal = true;
    view.encoding = EncodingChoice::Auto;
  }
  void Open(const std::string& text) {
    dir.Write("text.txt", text);
    ASSERT_TRUE(ChapterFile.Open("text.txt"));
  }
  // Keys one second apart, each looked at when the program waits.
  void Press(std::initializer_list<KeyCode> keys) {
    for (const KeyCode k : keys) backend.Type(k);
  }
  void PressExtended(KeyCode scan) { backend.TypeExtended(scan); }
  // Runs the view until the script's keys are used up, keeping each
  // screen shown at a wait.
  void View() {
    ViewerPassHook = [] { Screens().push_back(Shown()); };
    Screens().clear();
    try {
      ViewChapter(view);
    } catch (const ScriptExhausted&) {
    }
    ViewerPassHook = nullptr;
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> rows;
    for (int r = 1; r <= ScreenHeight(); ++r) rows.push_back(ShownRow(r));
    return rows;
  }
  static std::vector<std::vector<std::string>>& Screens() {
    static std::vector<std::vector<std::string>> screens;
    return screens;
  }
  // The page's text rows of a screen, from `left` on, `width` columns.
  static void ExpectRows(const std::vector<std::string>& screen, const std::vector<std::string>& model, size_t first,
                         int left = 1) {
    for (size_t r = 0; r + 1 < screen.size(); ++r) {
      const std::string want = first + r < model.size() ? model[first + r] : "";
      // The page's columns of the row: the model row padded, after the
      // margin of a centred page.
      EXPECT_EQ(Trimmed(screen[r]), Trimmed(std::string(static_cast<size_t>(left - 1), ' ') + want))
          << "screen row " << r + 1 << ", model row " << first + r;
    }
  }

  TempDir dir;
  ChapterView view;
};

const std::string Russian =
    "\xD0\x92 \xD1\x87\xD1\x83\xD0\xB6\xD0\xBE\xD0\xB9 \xD0\xB6\xD0\xB5\xD0\xBD\xD0\xB5 "
    "\xD0\xBE\xD0\xB1\xD1\x8B\xD1\x87\xD0\xBD\xD0\xBE";  // В чужой жене обычно

std::string Paragraphs(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::to_string(i) + " ";
    for (int w = 0; w < 10 + (i * 7) % 40; ++w) text += Russian + (w % 3 == 0 ? "-" : " ");
    text += "\n";
  }
  return text;
}

TEST_F(TextViewTest, ARussianTextShowsItsOwnLettersWrappedToTheWidth) {
  const std::string text = Paragraphs(40);
  Open(text);
  PressExtended(ScanHome);
  View();
  ASSERT_FALSE(Screens().empty());
  const std::vector<std::string> model = WrappedRows(text, 80);
  ASSERT_GT(model.size(), 24u);
  ExpectRows(Screens()[0], model, 0);
  EXPECT_NE(Screens()[0][0].find(Russian), std::string::npos);
}

TEST_F(TextViewTest, MovesAgreeWithTheModelOfRows) {
  const std::string text = Paragraphs(60);
  Open(text);
  const std::vector<std::string> model = WrappedRows(text, 80);
  const size_t last_top = model.size() - 24;
  struct Step {
    KeyCode scan;
    size_t top;  // the model row at the page's top after it
  };
  const std::vector<Step> steps = {
      {ScanDown, 1},
      {ScanDown, 2},
      {ScanPgDn, 25},
      {ScanUp, 24},
      {ScanPgUp, 1},
      {ScanPgUp, 0},
      {ScanEnd, last_top},
      {ScanDown, last_top},
      {ScanPgDn, last_top},
      {ScanUp, last_top - 1},
      {ScanPgUp, last_top - 24},
      {ScanHome, 0},
  };
  for (const Step& s : steps) PressExtended(s.scan);
  View();
  ASSERT_EQ(Screens().size(), steps.size());
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    ExpectRows(Screens()[k], model, steps[k].top);
  }
}

// The viewer's other keys for the same moves: control keys, the two-key
// commands and the letters whose codes are the movement keys' scan codes.
TEST_F(TextViewTest, TheViewersOtherMoveKeysMoveAlike) {
  const std::string text = Paragraphs(60);
  Open(text);
  const std::vector<std::string> model = WrappedRows(text, 80);
  const size_t last_top = model.size() - 24;
  struct Step {
    std::vector<KeyCode> keys;
    size_t top;
  };
  const std::vector<Step> steps = {
      {{KeyCtrlX}, 1},      {{KeyCtrlK, 'Q'}, 24},       {{'H'}, 23},
      {{KeyCtrlE}, 22},     {{'O'}, last_top},           {{'I'}, last_top - 23},
      {{'G'}, 0},           {{KeyCtrlQ, 'C'}, last_top}, {{KeyCtrlR}, last_top - 23},
      {{KeyCtrlQ, 'R'}, 0}, {{KeyCtrlQ, 'P'}, 1},
  };
  for (const Step& s : steps) {
    for (const KeyCode k : s.keys) backend.Type(k);
  }
  View();
  ASSERT_EQ(Screens().size(), steps.size());
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE("step " + std::to_string(k));
    ExpectRows(Screens()[k], model, steps[k].top);
  }
}

TEST_F(TextViewTest, ThePageFillsTheTerminalAndCentresTheReadingWidth) {
  backend.set_terminal_size(100, 50);
  const std::string text = Paragraphs(80);
  Open(text);
  PressExtended(ScanDown);
  View();
  ASSERT_EQ(Screens().size(), 1u);
  EXPECT_EQ(ScreenWidth(), 80);  // back to the book's screen after the view
  const std::vector<std::string>& screen = Screens()[0];
  ASSERT_EQ(screen.size(), 50u);
  ExpectRows(screen, WrappedRows(text, 80), 1, 11);
  EXPECT_NE(screen[49].find("Press [P] for print"), std::string::npos);
}

TEST_F(TextViewTest, FortyByTwelveWrapsToFortyColumns) {
  backend.set_terminal_size(40, 12);
  const std::string text = Paragraphs(10);
  Open(text);
  PressExtended(ScanPgDn);
  View();
  ASSERT_EQ(Screens().size(), 1u);
  const std::vector<std::string>& screen = Screens()[0];
  ASSERT_EQ(screen.size(), 12u);
  ExpectRows(screen, WrappedRows(text, 40), 10);
  EXPECT_EQ(Trimmed(screen[11]), " [F1] Help  [S] Search  [Esc] Quit");
}

TEST_F(TextViewTest, AResizeReWrapsAndKeepsTheLineAtTheTop) {
  const std::string text = Paragraphs(30);
  Open(text);
  // Down to the top of the fourth line's first row, then narrower.
  const std::vector<std::string> wide = WrappedRows(text, 80);
  size_t rows_before_line_3 = 0;
  for (size_t r = 0; r < wide.size(); ++r) {
    if (wide[r].rfind("3 ", 0) == 0) {
      rows_before_line_3 = r;
      break;
    }
  }
  for (size_t k = 0; k < rows_before_line_3; ++k) PressExtended(ScanDown);
  backend.Resize(50, 20);
  View();
  ASSERT_EQ(Screens().size(), rows_before_line_3 + 1);
  const std::vector<std::string> narrow = WrappedRows(text, 50);
  size_t line_3 = 0;
  while (narrow[line_3].rfind("3 ", 0) != 0) ++line_3;
  ExpectRows(Screens().back(), narrow, line_3);
}

// A resize while a box waits is not lost: the page after it fits the new
// size.
TEST_F(TextViewTest, AResizeWhileABoxWaitsFitsThePageAfter) {
  const std::string text = Paragraphs(30);
  Open(text);
  Press({'S'});
  backend.Resize(50, 20);
  Press({KeyEsc});  // the search box, left empty
  View();
  ASSERT_EQ(Screens().size(), 1u);
  EXPECT_EQ(Screens()[0].size(), 20u);
  ExpectRows(Screens()[0], WrappedRows(text, 50), 0);
  EXPECT_EQ(Trimmed(Screens()[0][19]), " [F1] Help  [S] Search  [Esc] Quit");
}

TEST_F(TextViewTest, WideCharactersTabsAndMarksTakeTheirColumns) {
  // 39 ASCII columns, then a wide character that cannot take column 40.
  backend.set_terminal_size(40, 12);
  const std::string text = std::string(39, 'a') + "\xE6\x97\xA5" + "\n" + "x\ty\n" + "e\xCC\x81t\n";
  Open(text);
  PressExtended(ScanDown);
  PressExtended(ScanUp);
  View();
  const std::vector<std::string>& screen = Screens().back();
  EXPECT_EQ(Trimmed(screen[0]), std::string(39, 'a'));
  EXPECT_EQ(Trimmed(screen[1]), "\xE6\x97\xA5");
  EXPECT_EQ(Trimmed(screen[2]), "x       y");
  EXPECT_EQ(Trimmed(screen[3]), "e\xCC\x81t");
}

TEST_F(TextViewTest, ContinuationRowsStartAtTheirLinesIndent) {
  backend.set_terminal_size(40, 12);
  // A paragraph, then a list item whose text goes on under its first word.
  const std::string item = "  * " + std::string(30, 'b') + " " + std::string(35, 'c') + " d";
  Open(std::string(20, 'a') + "\r\n" + item + "\r\n");
  const std::vector<uint16_t> indents = {0, 4};
  view.continuation_indent = &indents;
  PressExtended(ScanHome);
  View();
  ASSERT_EQ(Screens().size(), 1u);
  const std::vector<std::string>& screen = Screens()[0];
  EXPECT_EQ(Trimmed(screen[0]), std::string(20, 'a'));
  EXPECT_EQ(Trimmed(screen[1]), "  * " + std::string(30, 'b'));
  // 36 columns are left beside the indent: the c's fit, the d does not.
  EXPECT_EQ(Trimmed(screen[2]), "    " + std::string(35, 'c'));
  EXPECT_EQ(Trimmed(screen[3]), "    d");
}

TEST_F(TextViewTest, SearchFindsEveryScriptWithoutRegardToCase) {
  struct Case {
    const char* text;
    const char* typed;  // what the reader types, as a paste
  };
  const Case cases[] = {
      {"Hello World", "WORLD"},
      {"\xD0\xB2\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 \xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80",             // война и мир
       "\xD0\x92\xD0\x9E\xD0\x99\xD0\x9D\xD0\x90"},                                              // ВОЙНА
      {"\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91"},  // σοφία, ΣΟΦΊΑ
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE6\x9C\xAC"},                                  // 日本語, 本
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\n";
    text += std::string("here: ") + c.text + "\n";
    for (int i = 0; i < 60; ++i) text += "more " + std::to_string(i) + "\n";
    Open(text);
    Press({'S'});
    backend.Paste(c.typed);
    Press({KeyEnter});
    Press({'X'});  // any key but Enter ends the search at its hit
    backend.record_frames(true);
    View();
    ASSERT_FALSE(Screens().empty());
    // The page stays at the hit: its row eleventh, ten rows of context
    // above it; while the hit was asked about, its row was lit.
    EXPECT_EQ(Trimmed(Screens().back()[10]), std::string("here: ") + c.text);
    bool lit = false;
    for (const HeadlessBackend::Frame& frame : backend.frames_at_keys()) {
      lit = lit || frame[10 * 160 + 1] == Attr(TextPaper, TextInk);
    }
    EXPECT_TRUE(lit);
  }
}

// Megabytes of long lines: End, a page back, Home and a search's hits far
// into the text show what the model's rows say, found from the bytes
// around them, never by wrapping the whole text.
TEST_F(TextViewTest, ALongTextIsPagedAndSearchedAsItsModelSays) {
  const std::string war = "\xD0\xB2\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0";  // война
  std::string text;
  for (int i = 0; i < 8000; ++i) {
    text += std::to_string(i) + " ";
    for (int w = 0; w < 10 + (i * 7) % 60; ++w) text += Russian + (w % 3 == 0 ? "-" : " ");
    if (i == 10 || i == 4000 || i == 7990) text += war + " ";
    text += (i % 2 == 0) ? "\n" : "\r\n";
  }
  ASSERT_GT(text.size(), 5u << 20);
  Open(text);
  std::string plain = text;  // the model's lines end at LF alone
  for (size_t at = plain.find('\r'); at != std::string::npos; at = plain.find('\r', at)) plain.erase(at, 1);
  const std::vector<std::string> model = WrappedRows(plain, 80);
  size_t second_hit = 0;
  for (size_t r = 0, seen = 0; r < model.size(); ++r) {
    if (model[r].find(war) != std::string::npos && ++seen == 2) {
      second_hit = r;
      break;
    }
  }
  ASSERT_GT(second_hit, 10u);
  PressExtended(ScanEnd);
  PressExtended(ScanPgUp);
  PressExtended(ScanHome);
  Press({'S'});
  backend.Paste("\xD0\x92\xD0\x9E\xD0\x99\xD0\x9D\xD0\x90");  // ВОЙНА
  Press({KeyEnter, KeyEnter, 'X'});
  View();
  ASSERT_EQ(Screens().size(), 4u);
  ExpectRows(Screens()[0], model, model.size() - 24);
  ExpectRows(Screens()[1], model, model.size() - 47);
  ExpectRows(Screens()[2], model, 0);
  ExpectRows(Screens()[3], model, second_hit - 10);
}

}  // namespace
}  // namespace quire::testing
