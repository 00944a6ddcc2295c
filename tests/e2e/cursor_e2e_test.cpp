// For braille displays and screen readers: with cursor = follow the unseen
// cursor rests on the menu bar's entry, the page's first line, a search hit,
// a box's first line, and nothing on the screen changes; alternate-screen =
// off draws on the terminal's own screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shell/book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

// The screen column (0-based) where `text` starts on `line`, counting
// characters, not bytes; -1 when it is not there.
int ColumnOf(const std::string& line, const std::string& text) {
  const size_t at = line.find(text);
  if (at == std::string::npos) return -1;
  int column = 0;
  for (size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(line[i]) & 0xc0) != 0x80;
  return column;
}

// "x,y" of where `text` first stands on the screen.
std::string PlaceOf(const std::vector<std::string>& screen, const std::string& text) {
  for (size_t row = 0; row < screen.size(); ++row) {
    const int column = ColumnOf(screen[row], text);
    if (column >= 0) return std::to_string(column) + "," + std::to_string(row);
  }
  return "nowhere";
}

class CursorEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TestBook b;
    b.entries = {"Chapter 1", "Chapter 2", "Lost chapter"};
    b.files = {"CH1.TXT", "CH2.TXT", "LOST.TXT"};
    b.sound = "no sound";
    book.Write("BOOK.CFG", BookCfg(b));
    std::string text;
    for (int i = 1; i <= 100; ++i) text += (i == 50 ? "a needle here" : "C1 line " + std::to_string(i)) + "\r\n";
    book.Write("CH1.TXT", text);
    book.Write("CH2.TXT", "Two\r\n");
  }

  struct Step {
    std::string keys;    // sent one by one, space separated
    std::string shows;   // waited for
    std::string cursor;  // "x,y", or a text whose first place is the cursor's
  };

  // Runs the steps; the screens seen and the cursor at each.
  std::vector<std::vector<std::string>> Run(const std::string& args, const std::vector<Step>& steps,
                                            bool check_cursor) {
    std::vector<std::vector<std::string>> screens;
    TmuxSession tmux(book.path(), {"QUIRE_SOUND=off", "QUIRE_MOUSE=off"}, 80, 25, args);
    for (const Step& step : steps) {
      size_t from = 0;
      while (from < step.keys.size()) {
        const size_t space = step.keys.find(' ', from);
        tmux.SendKeys(step.keys.substr(from, space - from));
        from = space == std::string::npos ? step.keys.size() : space + 1;
        if (from < step.keys.size()) tmux.WaitFor(step.shows, 150);
      }
      EXPECT_TRUE(tmux.WaitFor(step.shows)) << step.keys << ": " << ::testing::PrintToString(tmux.Screen());
      const std::vector<std::string> screen = tmux.Screen();
      screens.push_back(screen);
      EXPECT_EQ(tmux.PaneFlag("cursor_flag"), "0") << step.keys;
      if (!check_cursor) continue;
      const std::string at = tmux.PaneFlag("cursor_x") + "," + tmux.PaneFlag("cursor_y");
      const bool is_place = !step.cursor.empty() && std::isdigit(static_cast<unsigned char>(step.cursor[0]));
      EXPECT_EQ(at, is_place ? step.cursor : PlaceOf(screen, step.cursor)) << "after " << step.keys;
    }
    tmux.SendKeys("Escape");
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    return screens;
  }

  TempDir book;
};

TEST_F(CursorEndToEnd, TheCursorRestsWhereABrailleDisplayShouldLookAndNothingElseChanges) {
  const std::vector<Step> steps = {
      {"", "QUIT", "Chapter 1"},
      {"Down", "QUIT", "Chapter 2"},
      {"Up", "QUIT", "Chapter 1"},
      {"Enter", "C1 line 24", "0,0"},
      {"PageDown", "C1 line 47", "0,0"},
      {"s n e e d l e Enter", "to continue search", "0,10"},
      {"x", "C1 line 63", "0,0"},
      {"F1", "The Following keys do:", "2,1"},
      {"Escape", "C1 line 63", "0,0"},
      {"s z z z Enter", "Nothing found", "5,24"},
      {"x", "C1 line 100", "0,0"},
      {"Escape", "QUIT", "Chapter 1"},
      {"Down Down", "QUIT", "Lost chapter"},
      {"Enter", "CANNOT READ FILE", "CANNOT READ FILE"},
      {"x", "QUIT", "Lost chapter"},
  };
  const auto followed = Run("--cursor=follow", steps, true);
  const auto plain = Run("", steps, false);
  ASSERT_EQ(followed.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(followed[i], plain[i]) << "after " << steps[i].keys;
}

TEST_F(CursorEndToEnd, AlternateScreenOffDrawsOnTheTerminalsOwnScreen) {
  TmuxSession tmux(book.path(), {"QUIRE_SOUND=off"}, 80, 25, "--no-alternate-screen");
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  EXPECT_EQ(tmux.PaneFlag("alternate_on"), "0");
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("C1 line 24"));
  EXPECT_EQ(tmux.PaneFlag("alternate_on"), "0");
  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.PaneFlag("cursor_flag"), "1");
}

}  // namespace
}  // namespace quire::testing
