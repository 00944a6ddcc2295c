// Pasting into the reader through a real terminal: a paste is one event
// that the viewer ignores, whatever it holds and however long it is; the
// line input box takes its text as far as the field has room; a paste
// whose end never comes ends by itself and keys work again.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "../shell/book_fixture.h"
#include "test_support.h"
#include "vterm_harness.h"

namespace quire::testing {
namespace {

std::string Pasted(const std::string& text) { return "\x1b[200~" + text + "\x1b[201~"; }

class PasteEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(VtermSession::Available(&why)) << why << ": run tools/install-deps.sh";
    TestBook b;
    b.entries = {"Chapter 1"};
    b.sound = "no sound";
    dir.Write("BOOK.CFG", BookCfg(b));
    std::string text;
    for (int i = 1; i <= 300; ++i) text += "Line " + std::to_string(i) + "\r\n";
    dir.Write("CH1.TXT", text);
    session = std::make_unique<VtermSession>(
        80, 25, std::vector<std::string>{QUIRE_BINARY, dir.path()},
        std::vector<std::string>{"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=off", "QUIRE_MOUSE=off",
                                 "COLORTERM="});
    ASSERT_TRUE(session->WaitForText("QUIT")) << session->ScreenText();
    session->Type("\r");
    ASSERT_TRUE(session->WaitForText("[Esc] to Quit.")) << session->ScreenText();
  }

  // Waits a while with nothing typed.
  void Quiet(int ms) {
    session->WaitUntil([] { return false; }, ms);
  }
  std::string TopRow() const { return session->RowText(0).substr(0, 10); }

  TempDir dir;
  std::unique_ptr<VtermSession> session;
};

TEST_F(PasteEndToEnd, TheViewerIgnoresPastesAndKeysAfterThemWork) {
  VtermSession& s = *session;
  ASSERT_EQ(TopRow(), "Line 1    ");
  // Digits typed would start the automatic scroll; pasted they do nothing.
  s.Type(Pasted("9999"));
  Quiet(700);
  EXPECT_EQ(TopRow(), "Line 1    ");
  s.Type("\x1b[6~");  // PgDn
  ASSERT_TRUE(s.WaitUntil([&] { return TopRow() == "Line 24   "; })) << s.ScreenText();

  // A paste that never ends holds the keys only for its quiet time.
  s.Type("\x1b[200~abc 9 ");
  Quiet(600);
  s.Type("\x1b[6~");
  ASSERT_TRUE(s.WaitUntil([&] { return TopRow() == "Line 47   "; })) << s.ScreenText();

  // A long paste and Esc right behind it: Esc still leaves the chapter.
  const auto sent = std::chrono::steady_clock::now();
  s.Type(Pasted(std::string(10000, '7')) + "\x1b");
  ASSERT_TRUE(s.WaitForText("QUIT")) << s.ScreenText();
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  RecordProperty("esc_after_10000_pasted_ms", static_cast<int>(waited.count()));
}

TEST_F(PasteEndToEnd, TheSearchBoxTakesAPasteUpToItsFieldLength) {
  VtermSession& s = *session;
  s.Type("s");
  ASSERT_TRUE(s.WaitForText("What are you looking for?")) << s.ScreenText();
  s.Type(Pasted("Line 250"));
  ASSERT_TRUE(s.WaitForText("Line 250")) << s.ScreenText();
  s.Type("\r");
  ASSERT_TRUE(s.WaitForText("Press [Enter] to continue search.")) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("Line 250"), std::string::npos) << s.ScreenText();
  s.Type("x");
  ASSERT_TRUE(s.WaitForText("[Esc] to Quit.")) << s.ScreenText();

  s.Type("s");
  ASSERT_TRUE(s.WaitForText("What are you looking for?")) << s.ScreenText();
  const std::string fifty = "Pasted words 0123456789 0123456789 0123456789wxyz!";
  ASSERT_EQ(fifty.size(), 50u);
  s.Type(Pasted(fifty + "\r\n"));
  ASSERT_TRUE(s.WaitForText(fifty.substr(0, 45))) << s.ScreenText();
  EXPECT_EQ(s.ScreenText().find(fifty.substr(0, 46)), std::string::npos) << s.ScreenText();
  // The pasted line end did not end the editing: Backspace still takes
  // the last character off.
  s.Type("\x7f");
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find(fifty.substr(0, 45)) == std::string::npos; }))
      << s.ScreenText();
  EXPECT_NE(s.ScreenText().find(fifty.substr(0, 44)), std::string::npos) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("What are you looking for?"), std::string::npos) << s.ScreenText();
}

}  // namespace
}  // namespace quire::testing
