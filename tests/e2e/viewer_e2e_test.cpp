// A reader's session in a real terminal: open a chapter of the sample book,
// page down, search, open the help, and go back to the menu.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

// Keys are sent one at a time, each once the screen shows what the last
// one did and its sound cue (which blocks, heard or not) has played: the
// reader drops keys typed ahead of its next read.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(350)); }

TEST(ViewerEndToEnd, ChapterPagingSearchHelpAndBack) {
  TmuxSession tmux(std::string(QUIRE_SOURCE_DIR) + "/examples/sample", {"QUIRE_SOUND=off"});
  ASSERT_TRUE(tmux.WaitFor("The log of the light")) << ::testing::PrintToString(tmux.Screen());
  Settle();
  tmux.SendKeys("Down");
  Settle();
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("THE LOG OF THE HARBOUR LIGHT"));
  ASSERT_TRUE(tmux.WaitFor(KeyHelpRow));
  std::vector<std::string> screen = tmux.Screen();
  EXPECT_EQ(screen[0], "THE LOG OF THE HARBOUR LIGHT");
  EXPECT_EQ(screen[7], "Jan  1, 1871: clear and cold; two fishing boats; painted the gallery rail.");

  // A page down: 23 lines on, the old bottom line now on top.
  const std::string old_bottom = screen[23];
  Settle();
  tmux.SendKeys("PageDown");
  ASSERT_TRUE(tmux.WaitFor("Feb  1, 1871"));
  screen = tmux.Screen();
  EXPECT_EQ(screen[0], old_bottom);

  // Search for a word further on: the hit screen, with its prompt.
  Settle();
  tmux.SendKeys("s");
  ASSERT_TRUE(tmux.WaitFor("What are you looking for?"));
  for (char c : std::string("whale")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    tmux.SendLiteral(std::string(1, c));
  }
  Settle();
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Press [Enter] to continue search. Press any other key to cancel."));
  screen = tmux.Screen();
  EXPECT_EQ(screen[10], "A whale seen off the point at noon, blowing twice. Lit at seven.");
  Settle();
  tmux.SendKeys("x");
  ASSERT_TRUE(tmux.WaitFor("[Esc] to Quit."));

  // The help screen, and back to the page.
  Settle();
  tmux.SendKeys("F1");
  ASSERT_TRUE(tmux.WaitFor("The Following keys do:"));
  screen = tmux.Screen();
  EXPECT_EQ(screen[5], "║ [Pg Up], [Pg Dn], [Home], [End], & arrow keys : Scrolling                    ║");
  Settle();
  tmux.SendKeys("x");
  ASSERT_TRUE(tmux.WaitFor("[Esc] to Quit."));
  EXPECT_TRUE(tmux.WaitFor("A whale seen off the point"));

  // Esc: the menu again, with the bar on this chapter.
  Settle();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  Settle();
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace quire::testing
