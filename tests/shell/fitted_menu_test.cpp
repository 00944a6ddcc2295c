// A book's screens on a terminal smaller than 80 x 25: the title box and
// the menu fitted to it cell by cell, a chapter opened and left, a box
// wrapped, a long menu paged, and a resize back to the 80 x 25 screens.
#include <filesystem>
#include <string>
#include <vector>

#include "book_fixture.h"
#include "support/shared_state.h"
#include "shell/startup.h"
#include "test_support.h"
#include "text/cp437.h"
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
  uint8_t AttrOf(int column, int row) const { return cells[static_cast<size_t>((row - 1) * columns + column - 1) * 2 + 1]; }
};

// Keeps the screen as it was presented at every wait for a key.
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
    waits.push_back(last_);
    return HeadlessBackend::TakeKey();
  }
  std::vector<Shown> waits;

 private:
  Shown last_;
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
  ASSERT_FALSE(whole.reporting_resizes);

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
  } cases[] = {
      // The 80 x 25 menu's place where the screen has room for it.
      {60, 20, 5, 1, 5, 9, 24, 9},
      {80, 24, 16, 2, 8, 10, 27, 9},
      {80, 24, 40, 3, 14, 10, 20, 8},
      // Else just below the title box's shadow.
      {60, 20, 20, 2, 10, 10, 17, 8},
      // More columns where fewer are too tall for the screen.
      {40, 12, 6, 2, 3, 9, 8, 5},
      {40, 12, 9, 2, 5, 9, 8, 5},
      {50, 12, 14, 3, 5, 10, 5, 5},
      // A page in one column where no columns fit: 12 of the 44 chapters,
      // MORE and QUIT; at 40 x 12, 3 of the 13.
      {80, 24, 45, 1, 14, 13, 32, 8},
      {40, 12, 14, 1, 5, 13, 12, 5},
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
    EXPECT_EQ(s.AttrOf(c.left, c.top), Attr(14, 2));        // the frame
    EXPECT_EQ(s.AttrOf(right + 1, c.top + 1), Attr(15, 0));  // the shadow
    // The title box above, centred: a row lower where the screen has 16
    // rows, its blank lines left out where it has not.
    const int title_top = c.rows >= 16 ? 2 : 1;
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
  EXPECT_EQ(s.AttrOf(2, 9), Attr(0, 7));     // the bar on the first entry
  EXPECT_EQ(s.AttrOf(60, 9), Attr(15, 0));   // the menu's shadow
  EXPECT_EQ(s.AttrOf(2, 20), Attr(15, 0));   // below it
  EXPECT_EQ(s.AttrOf(1, 20), Attr(15, 1));
}

}  // namespace
}  // namespace quire::testing
