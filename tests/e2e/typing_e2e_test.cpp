// Typing in any script through a real terminal: characters typed into the
// search box as a terminal sends them (an input method's committed word in
// one write, a character cut between two writes, one letter a key) reach
// the box whole, and the search finds the word in another case, in a UTF-8
// text file and in a book's Latin-1 chapter read with --encoding.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../shell/book_fixture.h"
#include "test_support.h"
#include "vterm_harness.h"

namespace quire::testing {
namespace {

// война и мир, the line that holds the words; ВОЙНА and МИР, typed.
const std::string WarAndPeace = "\xD0\xB2\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 \xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80";
const std::string War = "\xD0\x92\xD0\x9E\xD0\x99\xD0\x9D\xD0\x90";
const std::string Peace = "\xD0\x9C\xD0\x98\xD0\xA0";

const std::vector<std::string> Environment = {
    "TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=off", "QUIRE_MOUSE=off", "COLORTERM="};

// Lines "line N: ..." with the Russian words on line 40.
std::string Story(const std::string& ends) {
  std::string text;
  for (int i = 1; i <= 80; ++i) {
    text += "line " + std::to_string(i) + ": ";
    text += i == 40 ? WarAndPeace : std::string("nothing here");
    text += ends;
  }
  return text;
}

class TypingEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(VtermSession::Available(&why)) << why << ": run tools/install-deps.sh";
  }

  void Start(const std::vector<std::string>& argv) {
    session = std::make_unique<VtermSession>(80, 25, argv, Environment);
  }

  // Opens the search box and waits for it.
  void OpenSearch() {
    session->Type("s");
    ASSERT_TRUE(session->WaitForText("What are you looking for?")) << session->ScreenText();
  }

  // Waits for a hit, then for the row that holds `text`: the row's
  // number, or -1.
  int HitRow(const std::string& text) {
    if (!session->WaitForText("to continue search")) return -1;
    for (int row = 0; row < 25; ++row) {
      if (session->RowText(row).find(text) != std::string::npos) return row;
    }
    return -1;
  }

  TempDir dir;
  std::unique_ptr<VtermSession> session;
};

TEST_F(TypingEndToEnd, ACommittedWordFindsItsLowerCaseInATextFile) {
  dir.Write("story.txt", Story("\n"));
  Start({QUIRE_BINARY, dir.path() + "/story.txt"});
  ASSERT_TRUE(session->WaitForText("line 1: nothing here")) << session->ScreenText();
  OpenSearch();
  // The whole word in one write, as an input method commits it.
  session->Type(War);
  ASSERT_TRUE(session->WaitForText(War)) << session->ScreenText();
  session->Type("\r");
  const int row = HitRow("line 40: ");
  ASSERT_GE(row, 0) << session->ScreenText();
  EXPECT_NE(session->RowText(row).find(WarAndPeace), std::string::npos) << session->RowText(row);
  session->Type("x");
  session->Type("\x1b");
  EXPECT_EQ(session->WaitExit(), 0);
}

TEST_F(TypingEndToEnd, ACharacterCutBetweenWritesAndOneLetterAKey) {
  dir.Write("story.txt", Story("\n"));
  Start({QUIRE_BINARY, dir.path() + "/story.txt"});
  ASSERT_TRUE(session->WaitForText("line 1: nothing here")) << session->ScreenText();
  OpenSearch();
  // М cut between two writes a moment apart, the program reading the first
  // on its own, then И and Р a write each.
  session->Type(Peace.substr(0, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  session->TypeNow(Peace.substr(1, 1));
  ASSERT_TRUE(session->WaitForText(Peace.substr(0, 2))) << session->ScreenText();
  session->Type(Peace.substr(2, 2));
  session->Type(Peace.substr(4, 2));
  ASSERT_TRUE(session->WaitForText(Peace)) << session->ScreenText();
  // Backspace takes the whole of the last letter.
  session->Type("\x7f");
  ASSERT_TRUE(session->WaitUntil([&] { return session->ScreenText().find(Peace) == std::string::npos; }))
      << session->ScreenText();
  EXPECT_NE(session->ScreenText().find(Peace.substr(0, 4)), std::string::npos) << session->ScreenText();
  session->Type(Peace.substr(4, 2));
  ASSERT_TRUE(session->WaitForText(Peace)) << session->ScreenText();
  session->Type("\r");
  EXPECT_GE(HitRow("line 40: "), 0) << session->ScreenText();
}

// A book's Latin-1 chapter read with --encoding latin1 is searched by its
// letters through the book's own viewer: "été", typed a letter a write,
// finds "L'ÉTÉ", the hit on the eleventh row below the ten lines before it.
TEST_F(TypingEndToEnd, ABooksLatin1ChapterIsSearchedByItsLetters) {
  TestBook b;
  b.entries = {"Chapter 1"};
  b.sound = "no sound";
  dir.Write("BOOK.CFG", BookCfg(b));
  std::string chapter;
  for (int i = 1; i <= 80; ++i) {
    chapter += "line " + std::to_string(i) + (i == 40 ? ": L'\xC9T\xC9 \xC0 PARIS\r\n" : ": nothing here\r\n");
  }
  dir.Write("CH1.TXT", chapter);
  Start({QUIRE_BINARY, "--encoding", "latin1", dir.path()});
  ASSERT_TRUE(session->WaitForText("QUIT")) << session->ScreenText();
  session->Type("\r");
  ASSERT_TRUE(session->WaitForText("[Esc] to Quit.")) << session->ScreenText();
  OpenSearch();
  for (const char* letter : {"\xC3\xA9", "t", "\xC3\xA9"}) session->Type(letter);
  ASSERT_TRUE(session->WaitForText("\xC3\xA9t\xC3\xA9")) << session->ScreenText();
  session->Type("\r");
  EXPECT_EQ(HitRow("line 40: "), 10) << session->ScreenText();
}

}  // namespace
}  // namespace quire::testing
