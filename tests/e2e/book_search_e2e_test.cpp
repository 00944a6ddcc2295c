// Whole-book search in a real terminal: with book-search on, a search that
// finds nothing more in its chapter goes on through the text chapters that
// follow (a program entry passed over), opens the next hit's chapter on its
// hit screen and wraps round once; off, the chapter's end message comes as
// always. (Esc stopping it is the viewer tests', whose keys come exactly
// when they are due.)
#include <gtest/gtest.h>

#include "../shell/book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

class BookSearchEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TestBook b;
    b.entries = {"One", "Game", "Three", "Four", "Five"};
    b.files = {"CH1.TXT", "GAME.EXE", "CH3.TXT", "CH4.TXT", "MISSING.TXT"};
    b.sound = "no sound";
    book.Write("BOOK.CFG", BookCfg(b));
    book.Write("CH1.TXT", Lines("one", 60, 0, ""));
    // Long enough that the scan slides its window on past the hit.
    book.Write("CH3.TXT", Lines("three", 2000, 1500, "a needle in three"));
    book.Write("CH4.TXT", Lines("four", 9, 3, "needle four"));
  }

  static std::string Lines(const std::string& word, int count, int hit_at, const std::string& hit) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += (i == hit_at ? hit : word + " " + std::to_string(i)) + "\r\n";
    return text;
  }

  // From the menu: chapter One opened and a search for "needle" asked.
  static void SearchFromChapterOne(TmuxSession& tmux) {
    ASSERT_TRUE(tmux.WaitFor("QUIT"));
    KeyBrings(tmux, "Enter", "one 24");
    KeyBrings(tmux, "s", "What are you looking for?");
    const std::string word = "needle";
    for (size_t i = 0; i < word.size(); ++i)
      KeyBrings(tmux, word.substr(i, 1), "\u2551 " + word.substr(0, i + 1) + " ");
  }

  // Esc to the menu, Enter on the entry under the bar: what opens.
  static std::string ChapterUnderTheBar(TmuxSession& tmux) {
    KeyBrings(tmux, "Escape", "QUIT");
    tmux.SendKeys("Enter");
    tmux.WaitFor(" 1\n");
    const std::string first = tmux.Screen()[0];
    tmux.SendKeys("Escape");
    tmux.WaitFor("QUIT");
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    return first.substr(0, first.find(' '));
  }

  TempDir book;
};

TEST_F(BookSearchEndToEnd, HitsInTheFollowingChaptersThenNothingFoundOnceRoundTheBook) {
  TmuxSession tmux(book.path(), {"QUIRE_SOUND=off", "QUIRE_MOUSE=off"}, 80, 25, "--book-search");
  SearchFromChapterOne(tmux);
  // Chapter One has no needle; Game is a program and Five is missing, so
  // the next hit is in Three, shown as a hit screen of its own: line 1500
  // on row 11 with the ten lines above it.
  KeyBrings(tmux, "Enter", "to continue search");
  std::vector<std::string> screen = tmux.Screen();
  EXPECT_EQ(screen[0].substr(0, 10), "three 1490");
  EXPECT_EQ(screen[10].substr(0, 17), "a needle in three");
  EXPECT_EQ(screen[23].substr(0, 10), "three 1513");
  KeyBrings(tmux, "Enter", "needle four");
  screen = tmux.Screen();
  EXPECT_EQ(screen[0].substr(0, 6), "four 1");
  EXPECT_EQ(screen[2].substr(0, 11), "needle four");
  EXPECT_EQ(screen[8].substr(0, 6), "four 9");
  // Past the last hit: round the book once, back to One, and nothing more;
  // the end message is Four's, and the key after it shows Four's end.
  KeyBrings(tmux, "Enter", "Nothing found.");
  KeyBrings(tmux, "x", "Press [P] for print");
  EXPECT_EQ(tmux.Screen()[8].substr(0, 6), "four 9");
  EXPECT_EQ(ChapterUnderTheBar(tmux), "four");
}

TEST_F(BookSearchEndToEnd, AKeyOtherThanEnterStaysInTheChapterOfTheHit) {
  TmuxSession tmux(book.path(), {"QUIRE_SOUND=off", "QUIRE_MOUSE=off"}, 80, 25, "--book-search");
  SearchFromChapterOne(tmux);
  KeyBrings(tmux, "Enter", "to continue search");
  KeyBrings(tmux, "x", "Press [P] for print");
  EXPECT_EQ(tmux.Screen()[23].substr(0, 10), "three 1513");
  KeyBrings(tmux, "PageDown", "three 1536");
  EXPECT_EQ(ChapterUnderTheBar(tmux), "three");
}

TEST_F(BookSearchEndToEnd, OffTheSearchEndsWithItsChapterAsAlways) {
  TmuxSession tmux(book.path(), {"QUIRE_SOUND=off", "QUIRE_MOUSE=off"});
  SearchFromChapterOne(tmux);
  KeyBrings(tmux, "Enter", "Nothing found.");
  KeyBrings(tmux, "x", "Press [P] for print");
  EXPECT_EQ(tmux.Screen()[23].substr(0, 6), "one 60");
  EXPECT_EQ(ChapterUnderTheBar(tmux), "one");
}

}  // namespace
}  // namespace quire::testing
