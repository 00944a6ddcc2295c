// A text file's page in a real terminal of several sizes: its long lines
// wrapped to the page as the wrap rules make them, the page as tall as the
// terminal, centred in a wider one, and a resize in the middle of the text
// wrapping it again with the same line at the top.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(350)); }

// Paragraphs of Cyrillic, Greek and Japanese words, one line each, led by
// their numbers.
std::string Paragraphs(int count) {
  const char* const words[] = {"\xD0\xB2\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1",
                               "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "peace", "long-winded"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "P" + std::to_string(i);
    for (int w = 0; w < 20 + (i * 13) % 70; ++w) text += std::string(" ") + words[(i + w) % 5];
    text += "\n";
  }
  return text;
}

// The screen's text rows from `first` of the model on, each after `margin`
// blanks.
void ExpectPage(const std::vector<std::string>& screen, const std::vector<std::string>& model, size_t first,
                size_t text_rows, size_t margin = 0) {
  ASSERT_GE(screen.size(), text_rows);
  for (size_t r = 0; r < text_rows; ++r) {
    const std::string want = first + r < model.size() ? Trimmed(model[first + r]) : "";
    EXPECT_EQ(Trimmed(screen[r]), want.empty() ? "" : std::string(margin, ' ') + want) << "row " << r + 1;
  }
}

class FittedPageEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { dir.Write("story.txt", text); }
  TempDir dir;
  const std::string text = Paragraphs(200);
};

TEST_F(FittedPageEndToEnd, EachSizeShowsTheRowsOfItsWidth) {
  struct Case {
    int columns, rows;
    int width;      // the page's
    size_t margin;  // blanks before it
    const char* status;
  } cases[] = {
      {80, 24, 80, 0, "[Esc] to Quit."},
      {40, 12, 40, 0, "[Esc] Quit"},
      {100, 50, 80, 10, "[Esc] to Quit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    TmuxSession tmux(dir.path(), {"QUIRE_SOUND=off", "LANG=C.UTF-8"}, c.columns, c.rows, "story.txt");
    ASSERT_TRUE(tmux.WaitFor(c.status)) << ::testing::PrintToString(tmux.Screen());
    const std::vector<std::string> model = WrappedRows(text, c.width);
    const auto text_rows = static_cast<size_t>(c.rows - 1);
    ExpectPage(tmux.Screen(), model, 0, text_rows, c.margin);
    Settle();
    tmux.SendKeys("PageDown");
    Settle();
    ExpectPage(tmux.Screen(), model, text_rows - 1, text_rows, c.margin);
    tmux.SendKeys("End");
    Settle();
    ExpectPage(tmux.Screen(), model, model.size() - text_rows, text_rows, c.margin);
    EXPECT_NE(tmux.Screen()[text_rows].find(c.status), std::string::npos);
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

TEST_F(FittedPageEndToEnd, AResizeWrapsAgainWithTheSameLineAtTheTop) {
  TmuxSession tmux(dir.path(), {"QUIRE_SOUND=off", "LANG=C.UTF-8"}, 80, 25, "story.txt");
  ASSERT_TRUE(tmux.WaitFor("[Esc] to Quit."));
  // Down until paragraph 5 starts the page.
  const std::vector<std::string> wide = WrappedRows(text, 80);
  size_t p5 = 0;
  while (wide[p5].rfind("P5 ", 0) != 0) ++p5;
  for (size_t k = 0; k < p5; ++k) {
    Settle();
    tmux.SendKeys("Down");
  }
  Settle();
  ExpectPage(tmux.Screen(), wide, p5, 24);
  tmux.Resize(50, 20);
  Settle();
  const std::vector<std::string> narrow = WrappedRows(text, 50);
  size_t q5 = 0;
  while (narrow[q5].rfind("P5 ", 0) != 0) ++q5;
  ExpectPage(tmux.Screen(), narrow, q5, 19);
  // Too small for a page: the one-line notice, then the page again.
  tmux.Resize(30, 10);
  ASSERT_TRUE(tmux.WaitFor("Quire needs a terminal"));
  tmux.Resize(80, 25);
  Settle();
  ExpectPage(tmux.Screen(), wide, p5, 24);
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace quire::testing
