// The program in a real terminal: the menu appears, the keys work, and the
// terminal comes back as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "../shell/book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

class MenuEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TestBook b;
    b.entries = Chapters(3);
    b.sound = "no sound";
    dir.Write("BOOK.CFG", BookCfg(b));
    dir.Write("CH1.TXT", "First line of chapter one\r\nSecond line\r\n");
  }
  TempDir dir;
};

TEST_F(MenuEndToEnd, MenuShowsAndEscGivesTheTerminalBack) {
  TmuxSession tmux(dir.path(), {"QUIRE_SOUND=off"});
  ASSERT_TRUE(tmux.WaitFor("QUIT")) << ::testing::PrintToString(tmux.Screen());
  std::vector<std::string> screen = tmux.Screen();
  ASSERT_GE(screen.size(), 14u);
  // Title box at column 33, row 2; the menu box at column 34, row 9.
  EXPECT_EQ(screen[1].substr(0, 32), std::string(32, ' '));
  EXPECT_NE(screen[1].find(Glyphs("\xc9" + std::string(13, '\xcd') + "\xbb")), std::string::npos);
  EXPECT_NE(screen[2].find(Glyphs("\xba A Test Book \xba")), std::string::npos);
  EXPECT_NE(screen[9].find(Glyphs("\xba Chapter 1 \xba")), std::string::npos);
  EXPECT_NE(screen[12].find(Glyphs("\xba QUIT      \xba")), std::string::npos);
  EXPECT_EQ(tmux.PaneFlag("alternate_on"), "1");
  EXPECT_EQ(tmux.PaneFlag("cursor_flag"), "0");

  // The bar moves: after Down, Chapter 2 stands on the light grey bar and
  // Chapter 1 on the green of the box.
  tmux.SendKeys("Down");
  int bar = -1;
  for (int i = 0; i < 100 && bar != 47; ++i) bar = tmux.BackgroundAt("Chapter 2");
  EXPECT_EQ(bar, 47);
  EXPECT_EQ(tmux.BackgroundAt("Chapter 1"), 42);
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_TRUE(tmux.WaitFor("BEFORE-QUIRE"));
  EXPECT_EQ(tmux.PaneFlag("alternate_on"), "0");
  EXPECT_EQ(tmux.PaneFlag("cursor_flag"), "1");
  EXPECT_EQ(tmux.PaneFlag("mouse_any_flag"), "0");
}

TEST_F(MenuEndToEnd, QuitEntryEndsTheProgram) {
  TmuxSession tmux(dir.path(), {"QUIRE_SOUND=off", "QUIRE_MOUSE=off"});
  ASSERT_TRUE(tmux.WaitFor("QUIT")) << ::testing::PrintToString(tmux.Screen());
  tmux.SendKeys("Up");
  tmux.SendKeys("Enter");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.PaneFlag("alternate_on"), "0");
}

TEST_F(MenuEndToEnd, InterruptEndsWith255AndRestoresTheTerminal) {
  TmuxSession tmux(dir.path(), {"QUIRE_SOUND=off"});
  ASSERT_TRUE(tmux.WaitFor("QUIT")) << ::testing::PrintToString(tmux.Screen());
  // Send the interrupt to quire itself: the pane's shell is its parent.
  const std::string pane_pid = tmux.PaneFlag("pane_pid");
  ASSERT_EQ(std::system(("pkill -INT -P " + pane_pid + " -x quire").c_str()), 0);
  EXPECT_EQ(tmux.WaitForExit(), 255);
  EXPECT_EQ(tmux.PaneFlag("alternate_on"), "0");
  EXPECT_TRUE(tmux.WaitFor("^C"));
}

TEST(CommandLine, HelpVersionAndUsageErrors) {
  EXPECT_EQ(std::system((std::string(QUIRE_BINARY) + " --help >/dev/null").c_str()), 0);
  EXPECT_EQ(std::system((std::string(QUIRE_BINARY) + " --version >/dev/null").c_str()), 0);
  EXPECT_EQ(WEXITSTATUS(std::system((std::string(QUIRE_BINARY) + " --bogus 2>/dev/null").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system((std::string(QUIRE_BINARY) + " a b 2>/dev/null").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system((std::string(QUIRE_BINARY) + " /no/such/dir 2>/dev/null").c_str())), 2);
  // Not a terminal: one line on stderr, exit 1.
  EXPECT_EQ(WEXITSTATUS(std::system((std::string(QUIRE_BINARY) + " </dev/null >/dev/null 2>&1").c_str())), 1);
}

}  // namespace
}  // namespace quire::testing
