// A book's screens on a terminal smaller than 80 x 25: the title box and
// the menu fitted to it cell by cell, a chapter opened and left, a box
// wrapped, a long menu paged, and a resize back to the 80 x 25 screens.
#include <filesystem>
#include <string>
#include <vector>

#include "book_fixture.h"
#include "shell/startup.h"
#include "shell/text_book.h"
#include "support/shared_state.h"
#include "test_support.h"
#include "text/cp437.h"
#include "text_book_fixture.h"
#include "toolkit/preferences.h"
#include "toolkit/screen_stack.h"

namespace quire::testing {
namespace {

// The screen as presented, at its own size, each cell's own character.
struct Shown {
  int columns = 0, rows = 0;
  std::vector<uint8_t> cells;
  std::vector<uint32_t> text;
  bool reporting_resizes = false;

  // Row `row`'s cells `from`..`to` (-1: the last) in UTF-8.
  std::string Row(int row, int from = 1, int to = -1) const {
    if (to < 0) to = columns;
    std::string s;
    for (int c = from; c <= to; ++c) {
      const auto i = static_cast<size_t>((row - 1) * columns + (c - 1));
      AppendUtf8(s, text[i] != 0 ? static_cast<char32_t>(text[i]) : Cp437ToUnicode(cells[i * 2]));
    }
    return s;
  }
  uint8_t AttrOf(int column, int row) const {
    return cells[static_cast<size_t>((row - 1) * columns + column - 1) * 2 + 1];
  }
};

// Keeps the screen as it was presented at every wait for a key (one for an
// extended key: its scan code is read with no wait).
class ScreenRecorder : public HeadlessBackend {
 public:
  void Present(const ScreenImage& image) override {
    HeadlessBackend::Present(image);
    last_.columns = image.columns;
    last_.rows = image.rows;
    const auto cells = static_cast<size_t>(image.columns * image.rows);
    last_.cells.assign(image.cells, image.cells + cells * 2);
    last_.text.assign(cells, 0);
    if (image.text != nullptr) last_.text.assign(image.text, image.text + cells);
  }
  KeyCode TakeKey() override {
    last_.reporting_resizes = reporting_resizes();
    if (!scan_next_) waits.push_back(last_);
    const KeyCode key = HeadlessBackend::TakeKey();
    scan_next_ = key == 0 && !scan_next_;
    return key;
  }
  std::vector<Shown> waits;

 private:
  Shown last_;
  bool scan_next_ = false;
};

// The frame and shadow characters as a UTF-8 terminal shows them.
std::string Top(int inner) {
  std::string s = "╔";
  for (int i = 0; i < inner + 2; ++i) s += "═";
  return s + "╗";
}
std::string Bottom(int inner) {
  std::string s = "╚";
  for (int i = 0; i < inner + 2; ++i) s += "═";
  return s + "╝";
}
std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

class FittedMenuTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    ActiveBackend = &screen;
  }
  void Size(int columns, int rows) { screen.set_terminal_size(columns, rows); }
  int Run(const TestBook& book) {
    dir.Write("BOOK.CFG", BookCfg(book));
    return RunToEnd();
  }
  int RunToEnd() {
    try {
      RunBook();
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
  }
  // The screen, the speaker and the shared state as at the start, for a
  // second run in the same test.
  void Afresh() {
    screen = ScreenRecorder();
    ActiveBackend = &screen;
    speaker = RecordingSpeaker();
    ResetSharedState();
  }
  // The run made the sounds of `tones`, tone for tone.
  void ExpectTones(const std::vector<RecordingSpeaker::Tone>& tones) const {
    ASSERT_EQ(speaker.tones.size(), tones.size());
    for (size_t i = 0; i < tones.size(); ++i) EXPECT_EQ(speaker.tones[i].hz, tones[i].hz) << i;
  }
  void CopySample() {
    for (const auto& file : std::filesystem::directory_iterator(std::string(QUIRE_SOURCE_DIR) + "/examples/sample")) {
      std::filesystem::copy_file(file.path(), std::filesystem::path(dir.path()) / file.path().filename());
    }
  }
  // Every row of a wait's screen, against the rows given (blank below them).
  static void ExpectRows(const Shown& shown, const std::vector<std::string>& rows) {
    for (int r = 1; r <= shown.rows; ++r) {
      std::string want = r <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r - 1)] : "";
      // Blank to the screen's width (counted in characters, not bytes).
      int length = 0;
      for (const char ch : want) length += (static_cast<uint8_t>(ch) & 0xc0) != 0x80 ? 1 : 0;
      want += Blanks(shown.columns - length);
      EXPECT_EQ(shown.Row(r), want) << "row " << r;
    }
  }
  ScreenRecorder screen;
  TempDir dir;
};

// The sample book at 80 x 24: the screens of 80 x 25 but their last row.
TEST_F(FittedMenuTest, SampleBookAt80x24IsThe80x25ScreenLessItsLastRow) {
  CopySample();
  Size(80, 25);
  screen.Type(27);
  ASSERT_EQ(RunToEnd(), 0);
  const Shown whole = screen.waits.front();
  ASSERT_EQ(whole.columns, 80);
  ASSERT_EQ(whole.rows, 25);
  ASSERT_TRUE(whole.reporting_resizes);  // to be fitted at once when the terminal shrinks

  screen = ScreenRecorder();
  ActiveBackend = &screen;
  ResetSharedState();
  Size(80, 24);
  screen.Type(27);
  ASSERT_EQ(RunToEnd(), 0);
  const Shown& fitted = screen.waits.front();
  ASSERT_EQ(fitted.columns, 80);
  ASSERT_EQ(fitted.rows, 24);
  EXPECT_TRUE(fitted.reporting_resizes);
  for (int r = 1; r <= 24; ++r) {
    EXPECT_EQ(fitted.Row(r), whole.Row(r)) << "row " << r;
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(fitted.AttrOf(c, r), whole.AttrOf(c, r)) << c << ", " << r;
  }
  ExpectRows(fitted, {
                         "",
                         Blanks(23) + Top(29),
                         Blanks(23) + "║       The Harbour Light       ║",
                         Blanks(23) + "║    A Sample Book for Quire    ║",
                         Blanks(23) + "║ Written for the Quire project ║",
                         Blanks(23) + Bottom(29),
                         "",
                         "",
                         Blanks(15) + "╔═══════════════════════╤═══════════════════════╗",
                         Blanks(15) + "║ Welcome aboard        │ Signals               ║",
                         Blanks(15) + "║ The log of the light  │ Visitors              ║",
                         Blanks(15) + "║ Wide pages            │ The keeper's children ║",
                         Blanks(15) + "║ The island            │ Winter                ║",
                         Blanks(15) + "║ Building the tower    │ The last keeper       ║",
                         Blanks(15) + "║ The first keeper      │ The light today       ║",
                         Blanks(15) + "║ Oil and wicks         │ Notes                 ║",
                         Blanks(15) + "║ The great storm       │ QUIT                  ║",
                         Blanks(15) + "╚═══════════════════════╧═══════════════════════╝",
                     });
}

TEST_F(FittedMenuTest, LayoutByTerminalSizeAndEntryCount) {
  struct Case {
    int columns, rows, entries;  // entries: QUIT included
    int menu_columns, menu_rows, width, left, top;
    int title_top;
  } cases[] = {
      // The 80 x 25 menu's place where the screen has room for it.
      {60, 20, 5, 1, 5, 9, 24, 9, 2},
      {80, 24, 16, 2, 8, 10, 27, 9, 2},
      {80, 24, 40, 3, 14, 10, 20, 8, 2},
      // Else just below the title box's shadow.
      {60, 20, 20, 2, 10, 10, 17, 8, 2},
      // The title box a row higher where that makes them fit.
      {80, 24, 45, 3, 15, 10, 20, 7, 1},
      // More columns where fewer are too tall for the screen; below 16
      // rows the title box leaves out its blank lines.
      {40, 12, 6, 2, 3, 9, 8, 5, 1},
      {40, 12, 9, 2, 5, 9, 8, 5, 1},
      {50, 12, 14, 3, 5, 10, 5, 5, 1},
      // A page in one column where no columns fit: 9 of the 44 chapters,
      // MORE and QUIT; at 40 x 12, 3 of the 13.
      {60, 20, 45, 1, 11, 13, 22, 7, 1},
      {40, 12, 14, 1, 5, 13, 12, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + ", " + std::to_string(c.entries));
    screen = ScreenRecorder();
    ActiveBackend = &screen;
    ResetSharedState();
    Size(c.columns, c.rows);
    TestBook book;
    book.entries = Chapters(c.entries - 1);
    book.sound = "no sound";
    screen.Type(27);
    ASSERT_EQ(Run(book), 0);
    const Shown& s = screen.waits.front();
    ASSERT_EQ(s.columns, c.columns);
    ASSERT_EQ(s.rows, c.rows);
    const int width = c.width;
    const int right = c.left + c.menu_columns * width + 3 * (c.menu_columns - 1) + 3;
    EXPECT_EQ(s.Row(c.top, c.left, c.left), "╔");
    EXPECT_EQ(s.Row(c.top, right, right), "╗");
    EXPECT_EQ(s.Row(c.top + c.menu_rows + 1, c.left, c.left), "╚");
    if (c.menu_columns > 1) {
      EXPECT_EQ(s.Row(c.top, c.left + width + 3, c.left + width + 3), "╤");
    }
    EXPECT_EQ(s.Row(c.top + 1, c.left + 2, c.left + 10), "Chapter 1");
    EXPECT_EQ(s.AttrOf(c.left + 1, c.top + 1), Attr(0, 7));  // the bar on entry 1
    EXPECT_EQ(s.AttrOf(c.left + 2, c.top + 2), Attr(15, 2));
    EXPECT_EQ(s.AttrOf(c.left, c.top), Attr(14, 2));         // the frame
    EXPECT_EQ(s.AttrOf(right + 1, c.top + 1), Attr(15, 0));  // the shadow
    // The title box above, centred; its blank lines left out below 16 rows.
    const int title_top = c.title_top;
    const int title_left = c.columns / 2 - 2 - 5;
    EXPECT_EQ(s.Row(title_top, title_left, title_left), "╔");
    EXPECT_EQ(s.Row(title_top + 1, title_left, title_left + 14), "║ A Test Book ║");
    EXPECT_EQ(s.Row(title_top + 2, title_left, title_left), c.rows >= 16 ? "║" : "╚");
  }
}

// A long title and a long entry cut to the 55 cells a box line has on 60
// columns: 54 characters and an ellipsis; the other title line centred
// again on the box's width.
TEST_F(FittedMenuTest, At60x20ALongTitleAndEntryAreCutWithAnEllipsis) {
  Size(60, 20);
  screen.set_shows_unicode(true);
  TestBook book;
  book.title1 = "The Complete and Unabridged Chronicle of the Lighthouse Keepers";
  book.title2 = "Volume One";
  book.entries = Chapters(8);
  book.entries.push_back("The very last chapter of them all, told by the keeper's own daughter");
  book.sound = "no sound";
  screen.Type(27);
  ASSERT_EQ(Run(book), 0);
  const Shown& s = screen.waits.front();
  std::vector<std::string> rows = {
      "",
      Top(55),
      "║ The Complete and Unabridged Chronicle of the Lighthous… ║",
      "║ " + Blanks(22) + "Volume One" + Blanks(23) + " ║",
      "║ " + Blanks(55) + " ║",
      Bottom(55),
      "",
      Top(55),
  };
  for (int i = 1; i <= 8; ++i) rows.push_back("║ Chapter " + std::to_string(i) + Blanks(46) + " ║");
  rows.push_back("║ The very last chapter of them all, told by the keeper'… ║");
  rows.push_back("║ QUIT" + Blanks(51) + " ║");
  rows.push_back(Bottom(55));
  ExpectRows(s, rows);
  // The ellipsis is the cell's own character, in the box's colours.
  EXPECT_EQ(s.text[(3 - 1) * 60 + 56], 0x2026u);
  EXPECT_EQ(s.AttrOf(57, 3), Attr(15, 2));
  EXPECT_EQ(s.AttrOf(2, 9), Attr(0, 7));    // the bar on the first entry
  EXPECT_EQ(s.AttrOf(60, 9), Attr(15, 0));  // the menu's shadow
  EXPECT_EQ(s.AttrOf(2, 20), Attr(15, 0));  // below it
  EXPECT_EQ(s.AttrOf(1, 20), Attr(15, 1));
}

TEST_F(FittedMenuTest, AChapterOpensOnTheFittedPageAndEscBringsTheMenuBack) {
  CopySample();
  Size(80, 24);
  screen.Type(13);  // the first entry
  screen.Type(27);
  screen.Type(27);
  ASSERT_EQ(RunToEnd(), 0);
  ASSERT_EQ(screen.waits.size(), 3u);
  const Shown& page = screen.waits[1];
  ASSERT_EQ(page.columns, 80);
  ASSERT_EQ(page.rows, 24);
  const std::string first_line = "This is a small book made to show what the reader can do. Every entry of the";
  EXPECT_EQ(page.Row(1), first_line + Blanks(80 - static_cast<int>(first_line.size())));
  EXPECT_EQ(page.Row(2, 1, 74), "menu is a chapter: a plain text file in this directory, named in BOOK.CFG.");
  // The page's status row is its last.
  EXPECT_NE(page.Row(24).find("[Esc]"), std::string::npos) << page.Row(24);
  EXPECT_EQ(page.AttrOf(1, 24), Attr(0, 7));
  EXPECT_TRUE(page.reporting_resizes);
  // The menu again, as it first was.
  const Shown& first = screen.waits[0];
  const Shown& back = screen.waits[2];
  ASSERT_EQ(back.rows, 24);
  for (int r = 1; r <= 24; ++r) {
    EXPECT_EQ(back.Row(r), first.Row(r)) << "row " << r;
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(back.AttrOf(c, r), first.AttrOf(c, r)) << c << ", " << r;
  }
}

// The secure mode's box has lines wider than the 35 cells a box has on 40
// columns: each wraps after its last blank that fits, in a box of those 35
// cells, centred.
TEST_F(FittedMenuTest, ABoxWrapsItsLinesToTheScreenAndStaysCentred) {
  Size(40, 12);
  Preferences.secure = true;
  TestBook book;
  book.entries = {"A game"};
  book.files = {"GAME.EXE"};
  book.sound = "no sound";
  screen.Type(13);
  screen.Type('k');
  screen.Type(27);
  ASSERT_EQ(Run(book), 0);
  ASSERT_EQ(screen.waits.size(), 3u);
  const Shown& box = screen.waits[1];
  ExpectRows(box, {
                      "",
                      "",
                      Top(35),
                      "║ PROGRAMS ARE OFF IN SECURE MODE:    ║",
                      "║ GAME.EXE                            ║",
                      "║ This reader was started with        ║",
                      "║ --secure or QUIRE_SECURE.           ║",
                      "║ Press any key to return to menu.    ║",
                      Bottom(35),
                  });
  EXPECT_EQ(box.AttrOf(1, 3), Attr(14, 2));   // the frame
  EXPECT_EQ(box.AttrOf(3, 4), Attr(15, 2));   // the text
  EXPECT_EQ(box.AttrOf(40, 4), Attr(15, 0));  // the shadow
  EXPECT_EQ(box.AttrOf(2, 10), Attr(15, 0));
  EXPECT_EQ(box.AttrOf(1, 10), Attr(15, 1));
  EXPECT_EQ(screen.waits[2].Row(5, 10, 30), screen.waits[0].Row(5, 10, 30));  // the menu back
}

// 43 chapters and QUIT at 40 x 12: three chapters a page, MORE CHAPTERS
// turning to the next, an entry on the second page opened and the menu
// back on its page with the bar on it.
TEST_F(FittedMenuTest, AMenuOf44EntriesIsPagedAt40x12) {
  Size(40, 12);
  TestBook book;
  book.entries = Chapters(43);
  book.sound = "no sound";
  dir.Write("CH5.TXT", "The fifth chapter.\r\n");
  for (int i = 0; i < 3; ++i) screen.TypeExtended(ScanDown);
  screen.Type(13);  // MORE CHAPTERS
  screen.TypeExtended(ScanDown);
  screen.Type(13);  // Chapter 5
  screen.Type(27);
  screen.Type(27);
  ASSERT_EQ(Run(book), 0);
  ASSERT_EQ(screen.waits.size(), 8u);
  ExpectRows(screen.waits[0], {
                                  Blanks(12) + Top(11),
                                  Blanks(12) + "║ A Test Book ║",
                                  Blanks(12) + Bottom(11),
                                  "",
                                  Blanks(11) + Top(13),
                                  Blanks(11) + "║ Chapter 1     ║",
                                  Blanks(11) + "║ Chapter 2     ║",
                                  Blanks(11) + "║ Chapter 3     ║",
                                  Blanks(11) + "║ MORE CHAPTERS ║",
                                  Blanks(11) + "║ QUIT          ║",
                                  Blanks(11) + Bottom(13),
                              });
  EXPECT_EQ(screen.waits[0].AttrOf(13, 6), Attr(0, 7));
  EXPECT_EQ(screen.waits[3].AttrOf(13, 9), Attr(0, 7));  // on MORE
  EXPECT_EQ(screen.waits[3].AttrOf(13, 6), Attr(15, 2));
  const Shown& second = screen.waits[4];
  EXPECT_EQ(second.Row(6, 12, 28), "║ Chapter 4     ║");
  EXPECT_EQ(second.Row(7, 12, 28), "║ Chapter 5     ║");
  EXPECT_EQ(second.Row(8, 12, 28), "║ Chapter 6     ║");
  EXPECT_EQ(second.Row(9, 12, 28), "║ MORE CHAPTERS ║");
  EXPECT_EQ(second.AttrOf(13, 6), Attr(0, 7));
  EXPECT_EQ(screen.waits[6].Row(1, 1, 18), "The fifth chapter.");
  const Shown& back = screen.waits[7];
  EXPECT_EQ(back.Row(7, 12, 28), "║ Chapter 5     ║");
  EXPECT_EQ(back.AttrOf(13, 7), Attr(0, 7));
  EXPECT_EQ(back.AttrOf(13, 6), Attr(15, 2));
}

// A title box of several lines that would leave a page of one entry keeps
// only its first line that is not blank; where the page has room for three
// entries below the whole box, the box is whole.
TEST_F(FittedMenuTest, ATightPageKeepsOnlyTheFirstTitleLine) {
  struct Case {
    int rows;
    std::vector<std::string> title_rows;  // from row 1
    int first_entry_row;
  } cases[] = {
      {12, {Blanks(12) + Top(10), Blanks(12) + "║ The Second ║", Blanks(12) + Bottom(10)}, 6},
      {14,
       {Blanks(12) + Top(10), Blanks(12) + "║            ║", Blanks(12) + "║ The Second ║",
        Blanks(12) + "║ The Third  ║", Blanks(12) + Bottom(10)},
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Afresh();
    Size(40, c.rows);
    TestBook book;
    book.title1 = "";
    book.title2 = "The Second";
    book.title3 = "The Third";
    book.entries = Chapters(13);
    book.sound = "no sound";
    screen.Type(27);
    ASSERT_EQ(Run(book), 0);
    const Shown& s = screen.waits.front();
    for (size_t r = 0; r < c.title_rows.size(); ++r) {
      EXPECT_EQ(s.Row(static_cast<int>(r) + 1, 1, 26), c.title_rows[r]) << "row " << r + 1;
    }
    EXPECT_EQ(s.Row(c.first_entry_row, 14, 22), "Chapter 1");
    EXPECT_EQ(s.Row(c.first_entry_row + 2, 14, 22), "Chapter 3");
  }
}

// MORE after the last page turns to the first; QUIT on any page ends.
TEST_F(FittedMenuTest, MoreAfterTheLastPageTurnsToTheFirstAndQuitEnds) {
  Size(40, 12);
  TestBook book;
  book.entries = Chapters(15);  // 16 entries: five pages of three
  book.sound = "no sound";
  for (int page = 0; page < 5; ++page) {
    // Up from the page's first entry: QUIT, then MORE.
    screen.TypeExtended(ScanUp);
    screen.TypeExtended(ScanUp);
    screen.Type(13);
  }
  screen.TypeExtended(ScanUp);
  screen.Type(13);
  ASSERT_EQ(Run(book), 0);
  ASSERT_EQ(screen.waits.size(), 17u);
  for (int page = 0; page <= 5; ++page) {
    const int first = (page % 5) * 3 + 1;
    SCOPED_TRACE(page);
    const Shown& s = screen.waits[static_cast<size_t>(page * 3)];
    for (int i = 0; i < 3; ++i) {
      const std::string entry = "Chapter " + std::to_string(first + i);
      EXPECT_EQ(s.Row(6 + i, 14, 13 + static_cast<int>(entry.size())), entry);
    }
  }
  EXPECT_EQ(screen.waits[16].AttrOf(13, 10), Attr(0, 7));  // the bar on QUIT
  // QUIT ended it on a screen cleared white on black.
  EXPECT_EQ(AttrAt(1, 1), Attr(15, 0));
}

// The terminal grown to 100 x 30 while the fitted menu waits: the menu is
// the 80 x 25 screen again, cell for cell, with the same sounds.
TEST_F(FittedMenuTest, AResizeTo100x30GivesTheExact80x25Screen) {
  CopySample();
  Size(80, 25);
  screen.Type(27);
  ASSERT_EQ(RunToEnd(), 0);
  const Shown whole = screen.waits.front();
  const std::vector<RecordingSpeaker::Tone> tones = speaker.tones;
  ASSERT_FALSE(tones.empty());  // the sample book sounds its sweeps

  Afresh();
  Size(80, 24);
  screen.Resize(100, 30);
  screen.Type(27);
  ASSERT_EQ(RunToEnd(), 0);
  ASSERT_EQ(screen.waits.size(), 2u);
  EXPECT_EQ(screen.waits[0].rows, 24);
  const Shown& after = screen.waits[1];
  ASSERT_EQ(after.columns, 80);
  ASSERT_EQ(after.rows, 25);
  EXPECT_EQ(after.cells, whole.cells);
  EXPECT_EQ(after.text, whole.text);
  // The same sounds: the resize is no key, and clicks nothing.
  ExpectTones(tones);
}

// Smaller again: the menu laid out afresh for 40 x 12; and grown while a
// chapter is read, the menu after it is the 80 x 25 one.
TEST_F(FittedMenuTest, AResizeLaysTheMenuOutAgainAndAfterAChapterToo) {
  CopySample();
  Size(80, 24);
  screen.Resize(40, 12);
  screen.Type(13);
  screen.Resize(100, 30);
  screen.Type(27);
  screen.Type(27);
  ASSERT_EQ(RunToEnd(), 0);
  ASSERT_EQ(screen.waits.size(), 5u);
  const Shown& small = screen.waits[1];
  ASSERT_EQ(small.columns, 40);
  ASSERT_EQ(small.rows, 12);
  EXPECT_TRUE(small.reporting_resizes);
  // Three lines of title would leave a page one entry: only the first.
  EXPECT_EQ(small.Row(2, 4, 36), "║       The Harbour Light       ║");
  EXPECT_EQ(small.Row(4), Blanks(40));
  EXPECT_EQ(small.Row(6, 8, 31), "║ Welcome aboard       ║");
  EXPECT_EQ(small.Row(8, 8, 31), "║ Wide pages           ║");
  EXPECT_EQ(small.Row(9, 8, 31), "║ MORE CHAPTERS        ║");
  EXPECT_EQ(screen.waits[2].rows, 12);  // the chapter's page
  EXPECT_EQ(screen.waits[2].Row(1, 1, 21), "This is a small book ");
  const Shown& after = screen.waits[4];
  EXPECT_EQ(after.columns, 80);
  EXPECT_EQ(after.rows, 25);
  EXPECT_EQ(after.Row(10, 16, 40), "║ Welcome aboard        │");
}

// Shrunk while the 80 x 25 menu waits, with the bar moved: the fitted menu
// at once, the bar on the same entry, and no sound for the resize; the
// chapter chosen opens on the page that fits, and the menu after it is
// fitted. Grown again, the 80 x 25 menu as it was, the bar kept.
TEST_F(FittedMenuTest, ShrunkWhileThe80x25MenuWaitsItIsFittedAtOnce) {
  const auto keys = [this](bool resizes) {
    screen.TypeExtended(ScanDown);
    if (resizes) {
      screen.Resize(60, 20);
      screen.Resize(100, 30);
      screen.Resize(60, 20);
    }
    screen.Type(13);
    screen.Type(27);
    screen.Type(27);
  };
  // The same keys with the terminal at 60 x 20 all along, for the sounds.
  CopySample();
  Size(60, 20);
  keys(false);
  ASSERT_EQ(RunToEnd(), 0);
  const std::vector<RecordingSpeaker::Tone> tones = speaker.tones;

  Afresh();
  Size(80, 25);
  keys(true);
  ASSERT_EQ(RunToEnd(), 0);
  ASSERT_EQ(screen.waits.size(), 7u);
  EXPECT_EQ(screen.waits[0].rows, 25);
  const Shown& fitted = screen.waits[2];
  ASSERT_EQ(fitted.columns, 60);
  ASSERT_EQ(fitted.rows, 20);
  EXPECT_EQ(fitted.Row(3, 14, 46), "║       The Harbour Light       ║");
  EXPECT_EQ(fitted.Row(10, 6, 54), "║ Welcome aboard        │ Signals               ║");
  EXPECT_EQ(fitted.AttrOf(8, 11), Attr(0, 7));  // the bar on the second entry
  const Shown& grown = screen.waits[3];
  ASSERT_EQ(grown.columns, 80);
  ASSERT_EQ(grown.rows, 25);
  EXPECT_EQ(grown.cells, screen.waits[1].cells);
  const Shown& page = screen.waits[5];
  EXPECT_EQ(page.columns, 60);
  EXPECT_EQ(page.rows, 20);
  const Shown& menu = screen.waits[6];
  EXPECT_EQ(menu.columns, 60);
  EXPECT_EQ(menu.Row(3, 14, 46), "║       The Harbour Light       ║");
  // The resizes sounded nothing.
  ExpectTones(tones);
}

// Shrunk below 80 x 25 while a chapter is read on the book's own page: the
// chapter goes on on the page that fits, from the line at its top, with
// no sound for the resize; a resize that leaves 80 x 25 or more keeps the
// page as it was.
TEST_F(FittedMenuTest, ShrunkWhileAChapterIsReadItGoesOnOnTheFittedPage) {
  const auto keys = [this](bool resizes) {
    screen.TypeExtended(ScanDown);
    screen.Type(13);
    screen.TypeExtended(ScanPgDn);
    if (resizes) {
      screen.Resize(100, 30);
      screen.Resize(60, 20);
    }
    screen.Type(27);
    screen.Type(27);
  };
  CopySample();
  Size(80, 25);
  keys(false);
  ASSERT_EQ(RunToEnd(), 0);
  const std::vector<RecordingSpeaker::Tone> tones = speaker.tones;

  Afresh();
  Size(80, 25);
  keys(true);
  ASSERT_EQ(RunToEnd(), 0);
  ASSERT_EQ(screen.waits.size(), 7u);
  const Shown& paged = screen.waits[3];
  ASSERT_EQ(paged.rows, 25);
  EXPECT_EQ(screen.waits[4].cells, paged.cells);  // grown: the same page
  const Shown& fitted = screen.waits[5];
  ASSERT_EQ(fitted.columns, 60);
  ASSERT_EQ(fitted.rows, 20);
  std::string first_row = fitted.Row(1);
  first_row.erase(first_row.find_last_not_of(' ') + 1);
  ASSERT_FALSE(first_row.empty());
  EXPECT_EQ(paged.Row(1).rfind(first_row, 0), 0u) << paged.Row(1) << " / " << first_row;
  EXPECT_EQ(screen.waits[6].columns, 60);  // the menu after it, fitted
  EXPECT_EQ(screen.waits[6].Row(3, 14, 46), "║       The Harbour Light       ║");
  ExpectTones(tones);
}

// A text read as a book has its menu of chapters fitted too: 60 x 20 holds
// pages of nine entries (the front matter and eight chapters first), then
// MORE and QUIT; an entry on the next page opens, and Esc comes back to it.
TEST_F(FittedMenuTest, AChapterMenuOfATextIsFittedAndPaged) {
  Size(60, 20);
  TaleShape shape;
  shape.chapters = 50;
  dir.Write("tale.txt", Tale(shape));
  screen.TypeExtended(ScanUp);  // to QUIT
  screen.TypeExtended(ScanUp);  // to MORE CHAPTERS
  screen.Type(13);
  screen.Type(13);  // the first entry of the second page
  screen.Type(27);
  screen.Type(27);
  try {
    RunText(dir.path() + "/tale.txt");
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  ASSERT_EQ(screen.waits.size(), 6u);
  std::vector<std::string> rows = {
      "",
      Blanks(21) + Top(12),
      Blanks(21) + "║   The Tale   ║",
      Blanks(21) + "║ by A. Writer ║",
      Blanks(21) + Bottom(12),
      "",
      Blanks(16) + Top(22),
      Blanks(16) + "║ A TALE OF SOME LENGTH  ║",
  };
  const char* chapters[] = {"I. The Titl", "II. The Tit", "III. The Ti", "IV. The Tit",
                            "V. The Titl", "VI. The Tit", "VII. The Ti", "VIII. The T"};
  for (const char* chapter : chapters) rows.push_back(Blanks(16) + "║ CHAPTER " + chapter + "... ║");
  rows.push_back(Blanks(16) + "║ MORE CHAPTERS          ║");
  rows.push_back(Blanks(16) + "║ QUIT                   ║");
  rows.push_back(Blanks(16) + Bottom(22));
  ExpectRows(screen.waits[0], rows);
  EXPECT_EQ(screen.waits[2].AttrOf(18, 17), Attr(0, 7));  // the bar on MORE
  const Shown& second = screen.waits[3];
  EXPECT_EQ(second.Row(8, 17, 42), "║ CHAPTER IX. The Tit... ║");
  EXPECT_EQ(second.AttrOf(18, 8), Attr(0, 7));
  EXPECT_EQ(screen.waits[4].Row(1, 1, 10), "CHAPTER IX");
  EXPECT_EQ(screen.waits[5].Row(8, 17, 42), "║ CHAPTER IX. The Tit... ║");
  EXPECT_EQ(screen.waits[5].AttrOf(18, 8), Attr(0, 7));
}

}  // namespace
}  // namespace quire::testing
