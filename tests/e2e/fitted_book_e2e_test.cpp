// The sample book in terminals smaller than 80 x 25, through tmux: the
// title box and menu fitted to 80 x 24 and to 40 x 12, a chapter read on the
// page that fits, the menu back after it, a resize to 100 x 30 that
// brings back the 80 x 25 screen, and one below 80 x 25 that fits it again.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

// Keys are sent once the screen shows what the last one did: the reader
// drops keys typed ahead of its next read.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(350)); }

std::string Sample() { return std::string(QUIRE_SOURCE_DIR) + "/examples/sample"; }

std::string Line(const std::string& cp437) { return Glyphs(cp437); }
std::string Frame(char left, char fill, char right, int inner) {
  return Line(std::string(1, left) + std::string(static_cast<size_t>(inner + 2), fill) + std::string(1, right));
}

TEST(FittedBookEndToEnd, At80x24TheMenuAndAChapterFitAndTheBookEnds) {
  TmuxSession tmux(Sample(), {"QUIRE_SOUND=off", "LANG=C.UTF-8"}, 80, 24);
  ASSERT_TRUE(tmux.WaitFor("The great storm")) << ::testing::PrintToString(tmux.Screen());
  Settle();
  std::vector<std::string> screen = tmux.Screen();
  ASSERT_GE(screen.size(), 24u);
  EXPECT_EQ(screen[1], std::string(23, ' ') + Frame('\xc9', '\xcd', '\xbb', 29));
  EXPECT_EQ(screen[2], std::string(23, ' ') + Line("\xba       The Harbour Light       \xba"));
  EXPECT_EQ(screen[8],
            std::string(15, ' ') + Line("\xc9" + std::string(23, '\xcd') + "\xd1" + std::string(23, '\xcd') + "\xbb"));
  EXPECT_EQ(screen[9], std::string(15, ' ') + Line("\xba Welcome aboard        \xb3 Signals               \xba"));
  EXPECT_EQ(screen[16], std::string(15, ' ') + Line("\xba The great storm       \xb3 QUIT                  \xba"));
  EXPECT_EQ(screen[17],
            std::string(15, ' ') + Line("\xc8" + std::string(23, '\xcd') + "\xcf" + std::string(23, '\xcd') + "\xbc"));

  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("[Esc] to Quit."));
  Settle();
  screen = tmux.Screen();
  EXPECT_EQ(screen[0], "This is a small book made to show what the reader can do. Every entry of the");
  EXPECT_NE(screen[23].find("[Esc] to Quit."), std::string::npos) << screen[23];

  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitFor("The great storm"));
  Settle();
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(FittedBookEndToEnd, At40x12TheMenuIsPagedAndAResizeTo100x30GivesThe80x25Screen) {
  TmuxSession tmux(Sample(), {"QUIRE_SOUND=off", "LANG=C.UTF-8"}, 40, 12);
  ASSERT_TRUE(tmux.WaitFor("MORE CHAPTERS")) << ::testing::PrintToString(tmux.Screen());
  Settle();
  std::vector<std::string> screen = tmux.Screen();
  ASSERT_GE(screen.size(), 12u);
  // Its first title line alone, so that a page holds three entries.
  EXPECT_EQ(screen[0], std::string(3, ' ') + Frame('\xc9', '\xcd', '\xbb', 29));
  EXPECT_EQ(screen[1], std::string(3, ' ') + Line("\xba       The Harbour Light       \xba"));
  EXPECT_EQ(screen[2], std::string(3, ' ') + Frame('\xc8', '\xcd', '\xbc', 29));
  EXPECT_EQ(screen[5], std::string(7, ' ') + Line("\xba Welcome aboard       \xba"));
  EXPECT_EQ(screen[7], std::string(7, ' ') + Line("\xba Wide pages           \xba"));
  EXPECT_EQ(screen[8], std::string(7, ' ') + Line("\xba MORE CHAPTERS        \xba"));
  EXPECT_EQ(screen[9], std::string(7, ' ') + Line("\xba QUIT                 \xba"));

  // MORE (up from the first entry, past QUIT) turns the page; its first
  // chapter opens on the fitted page.
  tmux.SendKeys("Up");
  Settle();
  tmux.SendKeys("Up");
  Settle();
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("The island"));
  Settle();
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("The island is a long ridge"));
  Settle();
  screen = tmux.Screen();
  EXPECT_EQ(screen[0], "The island is a long ridge of grey");
  EXPECT_NE(screen[11].find("[Esc]"), std::string::npos) << screen[11];
  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitFor("The island"));
  Settle();
  EXPECT_EQ(tmux.Screen()[5], std::string(8, ' ') + Line("\xba The island         \xba"));

  // Grown to 100 x 30: the 80 x 25 menu, centred.
  tmux.Resize(100, 30);
  ASSERT_TRUE(tmux.WaitFor("The great storm")) << ::testing::PrintToString(tmux.Screen());
  Settle();
  screen = tmux.Screen();
  ASSERT_GE(screen.size(), 30u);
  EXPECT_EQ(screen[3], std::string(10 + 23, ' ') + Frame('\xc9', '\xcd', '\xbb', 29));
  EXPECT_EQ(screen[11], std::string(10 + 15, ' ') + Line("\xba Welcome aboard        \xb3 Signals               \xba"));
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Shrunk to 70 x 20 while the 80 x 25 menu waits: the fitted menu at once,
// with no key, the bar where it was; grown back, the 80 x 25 menu.
TEST(FittedBookEndToEnd, ShrunkWhileThe80x25MenuWaitsTheMenuIsFittedAtOnce) {
  TmuxSession tmux(Sample(), {"QUIRE_SOUND=off", "LANG=C.UTF-8"}, 100, 30);
  ASSERT_TRUE(tmux.WaitFor("The great storm")) << ::testing::PrintToString(tmux.Screen());
  Settle();
  tmux.SendKeys("Down");
  Settle();
  tmux.Resize(70, 20);
  Settle();
  std::vector<std::string> screen = tmux.Screen();
  ASSERT_GE(screen.size(), 20u);
  EXPECT_EQ(screen[1], std::string(18, ' ') + Frame('\xc9', '\xcd', '\xbb', 29)) << ::testing::PrintToString(screen);
  EXPECT_EQ(screen[9], std::string(10, ' ') + Line("\xba Welcome aboard        \xb3 Signals               \xba"));
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("THE LOG OF THE HARBOUR LIGHT")) << ::testing::PrintToString(tmux.Screen());
  Settle();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitFor("The great storm"));
  Settle();
  tmux.Resize(100, 30);
  Settle();
  screen = tmux.Screen();
  ASSERT_GE(screen.size(), 30u);
  EXPECT_EQ(screen[11], std::string(10 + 15, ' ') + Line("\xba Welcome aboard        \xb3 Signals               \xba"));
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Shrunk to 60 x 20 while a chapter is read on the 80 x 25 page: it goes
// on on the page that fits, its status row on the last row.
TEST(FittedBookEndToEnd, ShrunkWhileAChapterIsReadItGoesOnOnTheFittedPage) {
  TmuxSession tmux(Sample(), {"QUIRE_SOUND=off", "LANG=C.UTF-8"}, 100, 30);
  ASSERT_TRUE(tmux.WaitFor("The great storm")) << ::testing::PrintToString(tmux.Screen());
  Settle();
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("[Esc] to Quit."));
  Settle();
  tmux.Resize(60, 20);
  ASSERT_TRUE(tmux.WaitFor("[Esc] Quit")) << ::testing::PrintToString(tmux.Screen());
  Settle();
  const std::vector<std::string> screen = tmux.Screen();
  ASSERT_GE(screen.size(), 20u);
  EXPECT_EQ(screen[0], "This is a small book made to show what the reader can do.");
  EXPECT_NE(screen[19].find("[Esc] Quit"), std::string::npos) << screen[19];
  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitFor("The great storm"));
  Settle();
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace quire::testing
