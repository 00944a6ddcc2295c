// A text file read as a book in a real terminal: its title box and chapter
// menu, a chapter opened at its heading and Esc back to the menu with the
// bar on it, a search going on through the following chapters, and
// --no-contents opening the same file straight in the viewer.
#include <gtest/gtest.h>

#include "../shell/text_book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

const std::vector<std::string> Quiet = {"QUIRE_SOUND=off", "QUIRE_MOUSE=off"};

class TextBookEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { dir.Write("tale.txt", Tale({})); }

  // The menu's entries that a paper other than the box's marks: the bar.
  static bool UnderTheBar(TmuxSession& tmux, const std::string& entry, const std::string& other) {
    return tmux.BackgroundAt(entry) != tmux.BackgroundAt(other);
  }

  TempDir dir;
};

TEST_F(TextBookEndToEnd, TheMenuOpensAChapterAtItsHeadingAndEscComesBackToIt) {
  TmuxSession tmux(dir.path(), Quiet, 80, 25, "tale.txt");
  ASSERT_TRUE(tmux.WaitFor("QUIT")) << ::testing::PrintToString(tmux.Screen());
  std::vector<std::string> screen = tmux.Screen();
  EXPECT_EQ(screen[2], "                               \u2551   The Tale   \u2551");
  EXPECT_EQ(screen[3], "                               \u2551 by A. Writer \u2551");
  EXPECT_NE(screen[12].find("\u2551 CHAPTER III. The Title of Part 3  \u2502 CHAPTER XI. The Title of Part 11  \u2551"),
            std::string::npos);
  EXPECT_NE(screen[14].find("\u2502 About this file "), std::string::npos);
  for (int i = 0; i < 3; ++i) tmux.SendKeys("Down");
  KeyBrings(tmux, "Enter", "Press [P] for print");
  screen = tmux.Screen();
  EXPECT_EQ(screen[0], "CHAPTER III");
  EXPECT_EQ(screen[2], "The Title of Part 3");
  KeyBrings(tmux, "Escape", "QUIT");
  EXPECT_TRUE(UnderTheBar(tmux, "CHAPTER III.", "CHAPTER IV."));
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST_F(TextBookEndToEnd, ASearchGoesOnThroughTheFollowingChaptersAndTheMenuFollowsIt) {
  TmuxSession tmux(dir.path(), Quiet, 80, 25, "--book-search tale.txt");
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  tmux.SendKeys("Down");
  KeyBrings(tmux, "Enter", "Press [P] for print");
  KeyBrings(tmux, "s", "What are you looking for?");
  const std::string word = "word7";
  for (size_t i = 0; i < word.size(); ++i) KeyBrings(tmux, word.substr(i, 1), "\u2551 " + word.substr(0, i + 1) + " ");
  KeyBrings(tmux, "Enter", "to continue search");
  // The first hit is in chapter VII, whose heading tops the hit screen.
  const std::vector<std::string> hit = tmux.Screen();
  EXPECT_EQ(hit[0], "CHAPTER VII");
  EXPECT_EQ(hit[5], "of the tale, where word7 is said.");
  KeyBrings(tmux, "x", "Press [P] for print");
  KeyBrings(tmux, "Escape", "QUIT");
  EXPECT_TRUE(UnderTheBar(tmux, "CHAPTER VII.", "CHAPTER VI."));
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST_F(TextBookEndToEnd, NoContentsOpensTheTextStraightInTheViewer) {
  TmuxSession tmux(dir.path(), Quiet, 80, 25, "--no-contents tale.txt");
  ASSERT_TRUE(tmux.WaitFor("Press [P] for print"));
  EXPECT_EQ(tmux.Screen()[0], "The Project Gutenberg eBook of The Tale");
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace quire::testing
