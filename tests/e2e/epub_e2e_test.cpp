// An EPUB book read in a real terminal: its title box and contents menu,
// an entry into the middle of a chapter opening at its place, Esc back to
// the menu with the bar on it, an entry that names no chapter opening
// nothing, a chapter's characters as the book wrote them, a search going on
// into the next chapter, and a book whose text
// is encrypted refused with its box before the program ends; with NO_COLOR,
// the same screens in the terminal's own colours.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "../shell/epub_book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"
#include "vterm_harness.h"

namespace quire::testing {
namespace {

// A UTF-8 locale, whatever the runner's: the labels end with the ellipsis
// character, which another locale shows as its nearest glyph.
const std::vector<std::string> Quiet = {"QUIRE_SOUND=off", "QUIRE_MOUSE=off", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};

bool UnderTheBar(TmuxSession& tmux, const std::string& entry, const std::string& other) {
  return tmux.BackgroundAt(entry) != tmux.BackgroundAt(other);
}

TEST(EpubEndToEnd, TheMenuOpensEachEntryAtItsPlaceAndEscComesBackToIt) {
  TempDir dir;
  WriteEpub(dir.path() + "/book.epub");
  TmuxSession tmux(dir.path(), Quiet, 80, 25, "book.epub");
  ASSERT_TRUE(tmux.WaitFor("QUIT")) << ::testing::PrintToString(tmux.Screen());
  std::vector<std::string> screen = tmux.Screen();
  EXPECT_EQ(screen[2], "                        \u2551        Caf\u00e9 Stories         \u2551");
  EXPECT_EQ(screen[3], "                        \u2551 by Ann Writer and Bo Second \u2551");
  EXPECT_EQ(screen[4], "                        \u2551         Small Press         \u2551");
  EXPECT_EQ(screen[10],
            "\u2551   Later On, a section whose label is far too long to fit in the menu box a\u2026 \u2551");
  tmux.SendKeys("Down");
  KeyBrings(tmux, "Enter", "Press [P] for print");
  screen = tmux.Screen();
  EXPECT_EQ(screen[0], "Later On");
  EXPECT_EQ(screen[2], "After 1.");
  KeyBrings(tmux, "Escape", "QUIT");
  EXPECT_TRUE(UnderTheBar(tmux, "Later On,", "Chapter Two"));
  // Not in the spine: Enter opens nothing and the bar stays.
  for (int i = 0; i < 3; ++i) tmux.SendKeys("Down");
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  tmux.SendKeys("Enter");
  tmux.SendKeys("Up");
  KeyBrings(tmux, "Enter", "Press [P] for print");
  EXPECT_EQ(tmux.Screen()[0], "Chapter Three");
  KeyBrings(tmux, "Escape", "QUIT");
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(EpubEndToEnd, ASearchGoesOnIntoTheNextChapter) {
  TempDir dir;
  EpubShape shape;
  shape.second_body = "<h1>Chapter Two</h1><blockquote><p>\xE2\x80\x9CQuoted,\xE2\x80\x9D she said.</p></blockquote>";
  WriteEpub(dir.path() + "/book.epub", shape);
  TmuxSession tmux(dir.path(), Quiet, 80, 25, "--book-search book.epub");
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  tmux.SendKeys("Down");
  tmux.SendKeys("Down");
  KeyBrings(tmux, "Enter", "Press [P] for print");  // Chapter Two, which has no needle
  // Its characters as the book wrote them, the quote indented.
  EXPECT_EQ(tmux.Screen()[2], "    \u201cQuoted,\u201d she said.");
  KeyBrings(tmux, "s", "What are you looking for?");
  tmux.SendLiteral("needle");
  ASSERT_TRUE(tmux.WaitFor("needle"));
  KeyBrings(tmux, "Enter", "to continue search");
  const std::vector<std::string> hit = tmux.Screen();
  EXPECT_EQ(hit[0], "Chapter Three");
  EXPECT_EQ(hit[2], "The third, a needle.");
  KeyBrings(tmux, "x", "Press [P] for print");
  KeyBrings(tmux, "Escape", "QUIT");
  EXPECT_TRUE(UnderTheBar(tmux, "Chapter Three", "Chapter Two"));
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(EpubEndToEnd, EncryptedTextIsRefusedAndTheProgramEnds) {
  TempDir dir;
  EpubShape shape;
  shape.encrypted_text = true;
  WriteEpub(dir.path() + "/locked.epub", shape);
  TmuxSession tmux(dir.path(), Quiet, 80, 25, "locked.epub");
  ASSERT_TRUE(tmux.WaitFor("THIS BOOK IS PROTECTED AND CANNOT BE READ HERE."));
  EXPECT_TRUE(tmux.WaitFor("Its text is encrypted: locked.epub"));
  tmux.SendKeys("Space");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(EpubEndToEnd, NoColorShowsTheMenuAndTheChapterWithoutColour) {
  std::string why;
  ASSERT_TRUE(VtermSession::Available(&why)) << why;
  TempDir dir;
  WriteEpub(dir.path() + "/book.epub");
  TempDir config;
  VtermSession s(80, 25, {QUIRE_BINARY, dir.path() + "/book.epub"},
                 {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=off",
                  "COLORTERM=", "XDG_CONFIG_HOME=" + config.path(), "NO_COLOR=1"});
  const auto no_colour_anywhere = [&] {
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const VtermCell c = s.Cell(column, row);
        if (!c.fg_default || !c.bg_default || c.blink) return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(s.WaitForText("QUIT")) << s.ScreenText();
  EXPECT_TRUE(no_colour_anywhere()) << s.ScreenText();
  // The bar on the first entry in reverse, the title box in bold.
  EXPECT_TRUE(s.Cell(2, 9).reverse);
  EXPECT_FALSE(s.Cell(2, 10).reverse);
  EXPECT_TRUE(s.Cell(24, 1).bold);
  s.Type("\r");
  ASSERT_TRUE(s.WaitForText("Line 1 of the first chapter.")) << s.ScreenText();
  EXPECT_TRUE(no_colour_anywhere()) << s.ScreenText();
  EXPECT_FALSE(s.Cell(0, 0).reverse);
  EXPECT_TRUE(s.Cell(0, 24).reverse);
  s.Type("\x1b");
  ASSERT_TRUE(s.WaitForText("QUIT"));
  s.Type("\x1b");
  const int status = s.WaitExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace quire::testing
