// Chapters in other encodings, in a real terminal: a book's chapters show
// byte for byte as they always have, --encoding auto decodes a UTF-8
// chapter (every character as written, a wide one in two columns) and
// leaves a code page 437 one alone, search finds a word as it is shown,
// and --encoding latin1 decodes a Latin-1 chapter.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../shell/book_fixture.h"
#include "test_support.h"
#include "tmux_session.h"

namespace quire::testing {
namespace {

// Each key once the screen shows what the last one did.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(350)); }

const std::string Utf8Line1 =
    "Caf\xC3\xA9 cr\xC3\xA8me, na\xC3\xAFve \xE2\x80\x94 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\xA6 "
    "\xC5\x90s \xC5\x91 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xC2\xBD \xC2\xA3 \xCE\xB1\xCE\x93";
const std::string Utf8Line2 = "No glyph: \xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93 \xF0\x9F\x98\x80 end";
const std::string Utf8Line3 =
    "The town of \xC5\x81"
    "eba.";
const std::string Latin1Line =
    "Caf\xE9 cr\xE8me, \xBFqu\xE9? \xA3"
    "5 \xA9 \xD8re";
const std::string Cp437Line =
    "\xC9\xCD\xCD\xBB caf\x82 \x81"
    "ber \xA4 \x9C";

class EncodingEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    TestBook b;
    b.entries = {"UTF-8", "Latin-1", "Code page 437"};
    b.sound = "no sound";
    book.Write("BOOK.CFG", BookCfg(b));
    book.Write("CH1.TXT", Utf8Line1 + "\r\n" + Utf8Line2 + "\r\n" + Utf8Line3 + "\r\n");
    book.Write("CH2.TXT", Latin1Line + "\r\n");
    book.Write("CH3.TXT", Cp437Line + "\r\n");
  }

  // Opens menu entry `entry` (from 1) with the given options; the first
  // three rows of its first page.
  std::vector<std::string> FirstRows(const std::string& args, int entry) {
    TmuxSession tmux(book.path(), {"QUIRE_SOUND=off"}, 80, 25, args);
    EXPECT_TRUE(tmux.WaitFor("QUIT"));
    for (int i = 1; i < entry; ++i) {
      Settle();
      tmux.SendKeys("Down");
    }
    Settle();
    tmux.SendKeys("Enter");
    // The status row comes before the page of a short chapter.
    EXPECT_TRUE(tmux.WaitFor("[Esc] to Quit."));
    Settle();
    std::vector<std::string> screen = tmux.Screen();
    screen.resize(3);
    Settle();
    tmux.SendKeys("Escape");
    Settle();
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
    return screen;
  }

  TempDir book;
};

TEST_F(EncodingEndToEnd, ChaptersShownAsTheEncodingAsks) {
  // As today: every byte its code page 437 glyph.
  std::vector<std::string> rows = FirstRows("", 1);
  EXPECT_EQ(rows[0], Glyphs(Utf8Line1));
  // Decoded.
  rows = FirstRows("--encoding auto", 1);
  EXPECT_EQ(rows[0], Utf8Line1);
  EXPECT_EQ(rows[1], Utf8Line2);
  EXPECT_EQ(rows[2], Utf8Line3);
  // Code page 437 stays itself under auto.
  rows = FirstRows("--encoding=auto", 3);
  EXPECT_EQ(rows[0], "╔══╗ café über ñ £");
  // Latin-1 when asked for, and not guessed.
  rows = FirstRows("--encoding latin1", 2);
  EXPECT_EQ(rows[0], "Café crème, ¿qué? £5 (C) Ore");
  rows = FirstRows("--encoding auto", 2);
  EXPECT_EQ(rows[0], Glyphs(Latin1Line));
}

// The search matches a decoded chapter's characters without regard to
// case: "łEBA", typed a key at a time, finds "Łeba", shown as the page
// shows it.
TEST_F(EncodingEndToEnd, SearchFindsTheWordByItsLetters) {
  TmuxSession tmux(book.path(), {"QUIRE_SOUND=off"}, 80, 25, "--encoding utf-8");
  ASSERT_TRUE(tmux.WaitFor("QUIT"));
  Settle();
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("[Esc] to Quit."));
  Settle();
  tmux.SendKeys("s");
  ASSERT_TRUE(tmux.WaitFor("What are you looking for?"));
  for (const char* c : {"\xC5\x82", "E", "B", "A"}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    tmux.SendLiteral(c);
  }
  Settle();
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Press [Enter] to continue search."));
  // The hit on row 3, below the two lines before it, each character as
  // written.
  const std::vector<std::string> rows = tmux.Screen();
  EXPECT_EQ(rows[1], Utf8Line2);
  EXPECT_EQ(rows[2], Utf8Line3);
  Settle();
  tmux.SendKeys("x");
  Settle();
  tmux.SendKeys("Escape");
  Settle();
  tmux.SendKeys("Escape");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// A single text file opens straight in the viewer and is read as Auto
// unless the reader asks otherwise.
TEST(EncodingTextFileEndToEnd, ReadAsAutoUnlessAsked) {
  TempDir dir;
  dir.Write("utf8.txt", Utf8Line1 + "\n" + Utf8Line2 + "\n");
  dir.Write("latin1.txt", Latin1Line + "\n");
  struct Case {
    const char* args;
    std::string first, second;
  } cases[] = {
      {"utf8.txt", Utf8Line1, Utf8Line2},
      {"--encoding cp437 utf8.txt", Glyphs(Utf8Line1), Glyphs(Utf8Line2)},
      {"latin1.txt", Glyphs(Latin1Line), ""},
      {"--encoding latin1 latin1.txt", "Café crème, ¿qué? £5 (C) Ore", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TmuxSession tmux(dir.path(), {"QUIRE_SOUND=off"}, 80, 25, c.args);
    // The status row comes before the page of a short text.
    ASSERT_TRUE(tmux.WaitFor("[Esc] to Quit.")) << ::testing::PrintToString(tmux.Screen());
    Settle();
    const std::vector<std::string> rows = tmux.Screen();
    EXPECT_EQ(rows[0], c.first);
    EXPECT_EQ(rows[1], c.second);
    Settle();
    tmux.SendKeys("Escape");
    EXPECT_EQ(tmux.WaitForExit(), 0);
  }
}

}  // namespace
}  // namespace quire::testing
