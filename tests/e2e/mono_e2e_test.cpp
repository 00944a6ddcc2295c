// No colour, when the reader asks for none (NO_COLOR, --colour=mono or the
// colour setting): the terminal's own colours everywhere, boxes in bold,
// bars and hits in reverse, blinking prompt words underlined. Without the
// request the screens keep their colours.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "test_support.h"
#include "vterm_harness.h"

namespace quire::testing {
namespace {

constexpr char32_t TopLeft = U'\u2554';

class MonoEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(VtermSession::Available(&why)) << why;
    std::string cfg = "Mono Test\r\n\r\n\r\nno sound\r\n\r\nFirst\r\nSecond\r\n";
    for (int i = 0; i < 43; ++i) cfg += "\r\n";
    cfg += "CH1.TXT\r\nCH2.TXT\r\n";
    book.Write("BOOK.CFG", cfg);
    std::string text;
    for (int i = 1; i <= 40; ++i) text += (i == 5 ? "a needle here" : "Line " + std::to_string(i)) + "\r\n";
    book.Write("CH1.TXT", text);
    ::mkdir((config.path() + "/quire").c_str(), 0700);
  }

  std::vector<std::string> Env(const std::string& no_color, const std::string& term = "xterm-256color") {
    return {"TERM=" + term,        "LANG=C.UTF-8", "LC_ALL=",
            "QUIRE_SOUND=off",     "COLORTERM=",   "XDG_CONFIG_HOME=" + config.path(),
            "NO_COLOR=" + no_color};
  }

  // Whether every cell of the screen is in the terminal's own colours.
  static bool NoColourAnywhere(const VtermSession& s) {
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const VtermCell c = s.Cell(column, row);
        if (!c.fg_default || !c.bg_default || c.blink) return false;
      }
    }
    return true;
  }

  // Menu, chapter, a search hit and the help screen, each checked by
  // `check` once it shows; then out with exit status 0.
  void Walk(VtermSession& s, const std::function<void(const std::string& screen)>& check) {
    ASSERT_TRUE(s.WaitForText("QUIT")) << s.ScreenText();
    check("menu");
    s.Type("\r");
    ASSERT_TRUE(s.WaitForText("Line 24")) << s.ScreenText();
    check("page");
    s.Type("s");
    ASSERT_TRUE(s.WaitForText("What are you looking for?")) << s.ScreenText();
    const std::string word = "needle";
    for (size_t i = 0; i < word.size(); ++i) {
      s.Type(word.substr(i, 1));
      ASSERT_TRUE(s.WaitForText("\u2551 " + word.substr(0, i + 1) + " ")) << s.ScreenText();
    }
    s.Type("\r");
    ASSERT_TRUE(s.WaitForText("to continue search")) << s.ScreenText();
    check("hit");
    s.Type("x");
    ASSERT_TRUE(s.WaitForText("Press [P]")) << s.ScreenText();
    s.Type("\x1bOP");
    ASSERT_TRUE(s.WaitForText("The Following keys do:")) << s.ScreenText();
    check("help");
    s.Type("x");
    ASSERT_TRUE(s.WaitForText("Press [P]")) << s.ScreenText();
    s.Type("\x1b");
    ASSERT_TRUE(s.WaitForText("QUIT"));
    s.Type("\x1b");
    const int status = s.WaitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  TempDir book;
  TempDir config;
};

TEST_F(MonoEndToEnd, EachWayOfAskingShowsTheAttributesWithoutColour) {
  struct Way {
    const char* name;
    std::string no_color, setting, option;
    std::string term = "xterm-256color";
  };
  const Way ways[] = {
      {"NO_COLOR", "1", "", ""},
      {"option", "", "", "--colour=mono"},
      {"setting", "", "colour = mono\n", ""},
      // A terminal without colours asks for it by being what it is.
      {"vt100", "", "", "", "vt100"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    std::ofstream(config.path() + "/quire/quire.conf") << way.setting;
    std::vector<std::string> argv = {QUIRE_BINARY};
    if (!way.option.empty()) argv.push_back(way.option);
    argv.push_back(book.path());
    VtermSession s(80, 25, argv, Env(way.no_color, way.term));
    Walk(s, [&](const std::string& screen) {
      SCOPED_TRACE(screen);
      EXPECT_TRUE(NoColourAnywhere(s)) << s.ScreenText();
      if (screen == "menu") {
        // The title box and the menu box in bold, frame and text; the bar
        // on the first entry in reverse; the screen around them plain.
        EXPECT_EQ(s.Cell(33, 1).ch, TopLeft);
        for (int column : {33, 35}) EXPECT_TRUE(s.Cell(column, 2).bold && !s.Cell(column, 2).reverse);
        EXPECT_TRUE(s.Cell(36, 9).reverse);
        EXPECT_FALSE(s.Cell(36, 9).bold);
        EXPECT_TRUE(s.Cell(36, 10).bold && !s.Cell(36, 10).reverse);
        EXPECT_FALSE(s.Cell(0, 0).bold || s.Cell(0, 0).reverse);
      } else if (screen == "page") {
        EXPECT_FALSE(s.Cell(0, 0).bold || s.Cell(0, 0).reverse);
        EXPECT_TRUE(s.Cell(0, 24).reverse);
        EXPECT_TRUE(s.Cell(79, 24).reverse);
      } else if (screen == "hit") {
        // Line 5 on row 5 in reverse, its neighbours plain; "Enter" in the
        // prompt underlined where the colour screen blinks, the blanks
        // between the pieces not.
        EXPECT_TRUE(s.Cell(0, 4).reverse);
        EXPECT_FALSE(s.Cell(0, 3).reverse || s.Cell(0, 5).reverse);
        EXPECT_TRUE(s.Cell(8, 24).reverse && !s.Cell(8, 24).underline);   // "P" of Press
        EXPECT_TRUE(s.Cell(15, 24).reverse && s.Cell(15, 24).underline);  // "E" of Enter
        EXPECT_FALSE(s.Cell(51, 24).underline);                           // the blank after "any"
        EXPECT_TRUE(s.Cell(52, 24).underline);                            // "o" of other
      } else {
        // The help frame plain, the status row blank and not reversed.
        EXPECT_EQ(s.Cell(0, 0).ch, TopLeft);
        EXPECT_FALSE(s.Cell(0, 0).bold || s.Cell(0, 0).reverse);
        EXPECT_FALSE(s.Cell(10, 24).reverse);
      }
    });
  }
}

TEST_F(MonoEndToEnd, AnEmptyNoColorAsksForNothingAndTheColoursStay) {
  std::ofstream(config.path() + "/quire/quire.conf") << "colour = auto\n";
  VtermSession s(80, 25, {QUIRE_BINARY, book.path()}, Env(""));
  Walk(s, [&](const std::string& screen) {
    SCOPED_TRACE(screen);
    if (screen == "menu") {
      EXPECT_EQ(s.Cell(33, 1).fg_index, 11);  // yellow frame on green
      EXPECT_EQ(s.Cell(33, 1).bg_index, 2);
      EXPECT_EQ(s.Cell(36, 9).bg_index, 7);
      EXPECT_FALSE(s.Cell(36, 9).reverse);
    } else if (screen == "page") {
      EXPECT_EQ(s.Cell(0, 0).bg_index, 4);
    } else if (screen == "hit") {
      EXPECT_EQ(s.Cell(0, 4).bg_index, 7);
      EXPECT_TRUE(s.Cell(15, 24).blink && !s.Cell(15, 24).underline);
    } else {
      EXPECT_EQ(s.Cell(10, 24).bg_index, 0);
    }
  });
}

}  // namespace
}  // namespace quire::testing
