// The reader itself on a pseudo-terminal, read back through a real terminal
// emulator: menu, bar, mouse, a chapter full of escape sequences, the help
// screen and a resize, cell by cell.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "test_support.h"
#include "vterm_harness.h"

namespace quire::testing {
namespace {

constexpr char32_t TopLeft = U'\u2554', Esc = U'\u2190';

// The glyphs of `count` cells of a row from a column (0-based), blanks for
// untouched cells.
std::u32string Glyphs(const VtermSession& s, int row, int column, int count) {
  std::u32string text;
  for (int c = column; c < column + count; ++c) {
    const char32_t ch = s.Cell(c, row).ch;
    text.push_back(ch == 0 ? U' ' : ch);
  }
  return text;
}

class ReaderVterm : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(VtermSession::Available(&why)) << why << ": run tools/install-deps.sh";
    std::string cfg = "Reader Test\r\n\r\n\r\nno sound\r\n\r\nPlain\r\nEscapes\r\n";
    for (int i = 0; i < 43; ++i) cfg += "\r\n";
    cfg += "PLAIN.TXT\r\nESC.TXT\r\n";
    dir.Write("BOOK.CFG", cfg);
    std::string plain;
    for (int i = 1; i <= 30; ++i) plain += "Plain line " + std::to_string(i) + "\r\n";
    dir.Write("PLAIN.TXT", plain);
    // Sequences a terminal would obey, and C1 and control bytes.
    dir.Write("ESC.TXT",
              "\x1b[31mRED\x1b[0m \x1b]0;title\x07 \x1b[2J\x9b"
              "5A end\r\nsecond line\r\n");
  }
  TempDir dir;
};

TEST_F(ReaderVterm, MenuMouseChapterHelpAndResize) {
  VtermSession s(80, 25, {QUIRE_BINARY, dir.path()},
                 {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=off", "COLORTERM="});
  ASSERT_TRUE(s.WaitForText("QUIT")) << s.ScreenText();

  // The title box: 11 wide at column 33 (0-based 32), row 2; yellow frame on
  // green, white text, black shadow.
  EXPECT_EQ(s.Cell(32, 1).ch, TopLeft);
  EXPECT_EQ(s.Cell(32, 1).fg_index, 11);
  EXPECT_EQ(s.Cell(32, 1).bg_index, 2);
  EXPECT_EQ(Glyphs(s, 2, 32, 15), U"║ Reader Test ║");
  EXPECT_EQ(s.Cell(47, 2).bg_index, 0);
  // The menu: entries from column 37 (0-based 36) on row 10; the bar on the
  // first, black on light grey.
  EXPECT_EQ(Glyphs(s, 9, 36, 7), U"Plain  ");
  EXPECT_EQ(s.Cell(35, 9).bg_index, 7);
  EXPECT_EQ(s.Cell(36, 9).fg_index, 0);
  EXPECT_EQ(s.Cell(36, 10).bg_index, 2);
  EXPECT_EQ(s.mouse(), VtermMouse::Move);

  // The pointer moved two cells down nudges the bar down; the left button
  // opens the entry under it.
  s.Type("\x1b[<35;40;12M");
  s.WaitUntil([] { return false; }, 150);
  s.Type("\x1b[<35;40;14M");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Cell(35, 10).bg_index == 7; })) << s.ScreenText();
  EXPECT_EQ(s.Cell(35, 9).bg_index, 2);
  s.Type("\x1b[<0;40;14M");
  s.Type("\x1b[<0;40;14m");
  ASSERT_TRUE(s.WaitForText("second line")) << s.ScreenText();

  // Every byte of the chapter shows as its glyph: nothing was obeyed.
  const VtermCell first = s.Cell(0, 0);
  EXPECT_EQ(first.ch, Esc);
  // (The bell byte rings the bell, as the console's writing rules say, and
  // takes no cell.)
  EXPECT_EQ(Glyphs(s, 0, 0, 34), U"←[31mRED←[0m ←]0;title ←[2J¢5A end") << s.RowText(0);
  EXPECT_EQ(s.Cell(3, 0).fg_index, 15);  // "RED" in the text colours, not red
  EXPECT_EQ(s.Cell(3, 0).bg_index, 4);
  EXPECT_EQ(Glyphs(s, 1, 0, 11), U"second line");
  EXPECT_EQ(Glyphs(s, 24, 0, 26), U"   Press [P] for print . P");
  EXPECT_EQ(s.Cell(0, 24).bg_index, 7);
  // Rows ended by erasing keep their colours to the last column.
  EXPECT_EQ(s.Cell(79, 24).bg_index, 7);
  EXPECT_EQ(s.Cell(79, 1).bg_index, 4);
  EXPECT_EQ(s.Cell(79, 23).bg_index, 4);

  // F1: the help screen, framed, the status row blank and black.
  s.Type("\x1bOP");
  ASSERT_TRUE(s.WaitForText("The Following keys do:")) << s.ScreenText();
  EXPECT_EQ(s.Cell(0, 0).ch, TopLeft);
  EXPECT_EQ(Glyphs(s, 3, 0, 24), U"║ The Following keys do:");
  EXPECT_EQ(Glyphs(s, 24, 0, 80), std::u32string(80, U' '));
  EXPECT_EQ(s.Cell(10, 24).bg_index, 0);
  s.Type("x");
  ASSERT_TRUE(s.WaitForText("second line"));

  // A larger terminal: the screen is drawn again, centred.
  s.Resize(100, 31);
  ASSERT_TRUE(s.WaitUntil([&] { return Glyphs(s, 4, 10, 11) == U"second line"; })) << s.ScreenText();
  EXPECT_EQ(Glyphs(s, 3, 0, 10), std::u32string(10, U' '));
  EXPECT_EQ(s.Cell(10, 3).ch, Esc);
  EXPECT_TRUE(s.Cell(5, 3).bg_default);  // the margin stays the terminal's own

  // Esc to the menu, Esc to leave: exit code 0, the terminal given back.
  s.Type("\x1b");
  ASSERT_TRUE(s.WaitForText("QUIT"));
  s.WaitUntil([] { return false; }, 150);
  s.Type("\x1b");
  const int status = s.WaitExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(s.alternate_screen());
  EXPECT_EQ(s.mouse(), VtermMouse::None);
}

TEST_F(ReaderVterm, LineMovesScrollTheTextRowsOnly) {
  VtermSession s(80, 25, {QUIRE_BINARY, dir.path()},
                 {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=off", "COLORTERM="});
  ASSERT_TRUE(s.WaitForText("QUIT"));
  s.WaitUntil([] { return false; }, 150);
  s.Type("\r");
  ASSERT_TRUE(s.WaitForText("Plain line 24"));
  // Each line move is typed once the page shows the last one.
  auto page_from = [&](int first) {
    for (int row = 0; row < 24; ++row) {
      const std::string want = "Plain line " + std::to_string(first + row);
      if (s.RowText(row).rfind(want, 0) != 0 || s.RowText(row).size() < want.size()) return false;
      if (s.RowText(row).substr(want.size()).find_first_not_of(' ') != std::string::npos) return false;
    }
    return true;
  };
  for (int first = 2; first <= 4; ++first) {
    s.WaitUntil([] { return false; }, 300);
    s.Type("\x1b[B");
    ASSERT_TRUE(s.WaitUntil([&] { return page_from(first); })) << s.ScreenText();
  }
  s.WaitUntil([] { return false; }, 300);
  s.Type("\x1b[A");
  ASSERT_TRUE(s.WaitUntil([&] { return page_from(3); })) << s.ScreenText();
  // The status row stayed where it was, in its colours; the rows scrolled
  // in are in the text colours to their last column.
  EXPECT_EQ(Glyphs(s, 24, 0, 22), U"   Press [P] for print");
  EXPECT_EQ(s.Cell(79, 24).bg_index, 7);
  EXPECT_EQ(s.Cell(79, 0).bg_index, 4);
  EXPECT_EQ(s.Cell(79, 23).bg_index, 4);
  s.Type("\x1b");
  ASSERT_TRUE(s.WaitForText("QUIT"));
  s.WaitUntil([] { return false; }, 150);
  s.Type("\x1b");
  EXPECT_TRUE(WIFEXITED(s.WaitExit()));
  // The way out sets the whole screen scrolling again.
  EXPECT_NE(s.output().rfind("\x1b[r"), std::string::npos);
}

// A press whose release the terminal never sends, in either report form:
// the chapter it opens waits for the release half a second at most, and
// then Esc leads back to the menu and out.
TEST_F(ReaderVterm, APressWithoutItsReleaseLeavesTheKeysWorking) {
  const struct {
    const char* form;
    std::string press;
  } presses[] = {
      {"SGR", "\x1b[<0;40;10M"},
      {"X10", std::string("\x1b[M") + char(32 + 0) + char(32 + 40) + char(32 + 10)},
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(p.form);
    VtermSession s(80, 25, {QUIRE_BINARY, dir.path()},
                   {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=off", "COLORTERM="});
    ASSERT_TRUE(s.WaitForText("QUIT")) << s.ScreenText();
    s.WaitUntil([] { return false; }, 150);
    s.Type(p.press);
    ASSERT_TRUE(s.WaitForText("Plain line 24")) << s.ScreenText();
    s.WaitUntil([] { return false; }, 700);
    s.Type("\x1b");
    ASSERT_TRUE(s.WaitForText("QUIT")) << s.ScreenText();
    s.WaitUntil([] { return false; }, 150);
    s.Type("\x1b");
    const int status = s.WaitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace quire::testing
