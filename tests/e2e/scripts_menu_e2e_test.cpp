// Titles and labels in other scripts through a real terminal: an EPUB
// book's Russian title box over Japanese and Russian labels in tmux, each
// character as the book wrote it and a wide one in two columns, the bar
// over a wide entry; in a terminal whose locale is not UTF-8, the same
// boxes in the code page's glyphs. `quire --check` lists the same titles
// and labels in UTF-8.
#include <gtest/gtest.h>

#include "../check/check_run.h"
#include "../shell/epub_book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

EpubShape WarAndPeace() {
  EpubShape shape;
  shape.title = "Война и мир";
  shape.creators = {"Лев Толстой"};
  shape.publisher = "Москва";
  shape.date.clear();
  shape.labels = {"第一章 はじまり", "第二章", "Глава 3"};
  return shape;
}

std::vector<std::string> Environment(const std::string& lang) {
  return {"TERM=xterm-256color", "LANG=" + lang, "LC_ALL=", "QUIRE_SOUND=off", "QUIRE_MOUSE=off"};
}

TEST(ScriptsEndToEnd, TheTitleBoxAndMenuShowTheBooksOwnCharacters) {
  TempDir dir;
  WriteEpub(dir.path() + "/war.epub", WarAndPeace());
  TmuxSession tmux(dir.path(), Environment("C.UTF-8"), 80, 25, "war.epub");
  ASSERT_TRUE(tmux.WaitFor("QUIT")) << ::testing::PrintToString(tmux.Screen());
  const std::vector<std::string> screen = tmux.Screen();
  ASSERT_GE(screen.size(), 15u);
  // The rows as the terminal holds them, without the blanks at their ends.
  EXPECT_EQ(screen[1], "                              ╔════════════════╗");
  EXPECT_EQ(screen[2], "                              ║  Война и мир   ║");
  EXPECT_EQ(screen[3], "                              ║ by Лев Толстой ║");
  EXPECT_EQ(screen[4], "                              ║     Москва     ║");
  EXPECT_EQ(screen[5], "                              ╚════════════════╝");
  // The wide entry takes 15 columns: the frame stands where it does on
  // every other row.
  EXPECT_EQ(screen[9], "║ 第一章 はじまり" + std::string(61, ' ') + "║");
  EXPECT_EQ(screen[10], "║   Later On, a section whose label is far too long to fit in the menu box a… ║");
  EXPECT_EQ(screen[11], "║ 第二章" + std::string(70, ' ') + "║");
  EXPECT_EQ(screen[12], "║ Глава 3" + std::string(69, ' ') + "║");
  // The bar on the wide entry, then on the Russian one.
  EXPECT_NE(tmux.BackgroundAt("第一章"), tmux.BackgroundAt("第二章"));
  tmux.SendKeys("Down");
  tmux.SendKeys("Down");
  tmux.SendKeys("Down");
  for (int i = 0; i < 50 && tmux.BackgroundAt("Глава") == tmux.BackgroundAt("第二章"); ++i) tmux.WaitFor("QUIT", 100);
  EXPECT_NE(tmux.BackgroundAt("Глава"), tmux.BackgroundAt("第二章"));
  EXPECT_EQ(tmux.BackgroundAt("第一章"), tmux.BackgroundAt("第二章"));
  EXPECT_EQ(tmux.Screen()[9], screen[9]);
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Where the locale is not UTF-8 the terminal gets each cell's code page
// glyph (the frame in its line-drawing characters): letters without a
// glyph show as '?', a wide character as '?' and a blank, so the boxes
// keep their shape.
TEST(ScriptsEndToEnd, WithoutUtf8TheBoxesKeepTheirShape) {
  TempDir dir;
  WriteEpub(dir.path() + "/war.epub", WarAndPeace());
  TmuxSession tmux(dir.path(), Environment("C"), 80, 25, "war.epub");
  ASSERT_TRUE(tmux.WaitFor("QUIT")) << ::testing::PrintToString(tmux.Screen());
  const std::vector<std::string> screen = tmux.Screen();
  ASSERT_GE(screen.size(), 15u);
  const std::string side = screen[9].substr(0, 1);  // the frame's vertical line
  EXPECT_EQ(screen[2], std::string(30, ' ') + side + "  ????? ? ???   " + side);
  EXPECT_EQ(screen[3], std::string(30, ' ') + side + " by ??? ??????? " + side);
  EXPECT_EQ(screen[9], side + " ? ? ?  ? ? ? ? " + std::string(61, ' ') + side);
  EXPECT_EQ(screen[11], side + " ? ? ? " + std::string(70, ' ') + side);
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(ScriptsEndToEnd, CheckListsTitlesAndLabelsInUtf8) {
  TempDir dir;
  WriteEpub(dir.path() + "/war.epub", WarAndPeace());
  std::string out;
  RunCheck(Quoted(dir.path() + "/war.epub"), &out);
  for (const char* line : {"title: Война и мир\n", "creator: Лев Толстой\n", "第一章 はじまり", "Глава 3"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
  }
}

}  // namespace
}  // namespace quire::testing
