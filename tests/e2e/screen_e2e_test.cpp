// The reader in a window of GNU screen, typed at through screen's own
// terminal and read back through a terminal emulator. While the program
// asks for mouse reports, screen holds a lone Esc back until the next key
// and sends the two together: Esc must still act, however the key after it
// would read with it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "test_support.h"
#include "vterm_harness.h"

namespace quire::testing {
namespace {

class ScreenEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(VtermSession::Available(&why)) << why << ": run tools/install-deps.sh";
    ASSERT_EQ(std::system("screen -v >/dev/null 2>&1"), 0) << "GNU screen is not installed: run tools/install-deps.sh";
    std::string cfg = "Screen Test\r\n\r\n\r\nno sound\r\n\r\nFirst\r\nSecond\r\n";
    for (int i = 0; i < 43; ++i) cfg += "\r\n";
    cfg += "ONE.TXT\r\nTWO.TXT\r\n";
    book.Write("BOOK.CFG", cfg);
    book.Write("ONE.TXT", "The first chapter\r\n");
    book.Write("TWO.TXT", "The second chapter\r\n");
  }

  void TearDown() override { Quit(); }

  // Ends the session, which outlives the terminal it was attached to.
  void Quit() {
    if (name.empty()) return;
    const std::string quit = "SCREENDIR=" + sockets.path() + " screen -S " + name + " -X quit >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(quit.c_str());
    name.clear();
  }

  // Screen attached to an 80 x 25 terminal, with the reader in its window.
  std::unique_ptr<VtermSession> Start() {
    static int counter = 0;
    name = "quire-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return std::make_unique<VtermSession>(
        80, 25, std::vector<std::string>{"screen", "-S", name, "-c", "/dev/null", QUIRE_BINARY, book.path()},
        std::vector<std::string>{"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=off",
                                 "COLORTERM=", "SCREENDIR=" + sockets.path()});
  }

  TempDir book;
  TempDir sockets;  // screen's, private to the test
  std::string name;
};

// Each key is typed once the screen it is meant for shows, and a moment
// later, as a reader would.
TEST_F(ScreenEndToEnd, EscActsWhateverKeyComesWithIt) {
  const struct {
    const char* after;
    std::string key;
  } cases[] = {
      {"a letter", "p"},
      {"a digit", "2"},
      {"a cursor key", "\x1b[B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    std::unique_ptr<VtermSession> s = Start();
    auto type = [&](const std::string& key) {
      s->WaitUntil([] { return false; }, 200);
      s->TypeNow(key);
    };
    ASSERT_TRUE(s->WaitForText("QUIT")) << s->ScreenText();
    type("\r");
    ASSERT_TRUE(s->WaitForText("The first chapter")) << s->ScreenText();
    // Esc, which screen holds back until the next key comes.
    type("\x1b");
    type(c.key);
    ASSERT_TRUE(s->WaitForText("QUIT")) << s->ScreenText();
    // The menu answers as ever: the bar down, Enter on the second entry.
    type("\x1b[B");
    type("\r");
    EXPECT_TRUE(s->WaitForText("The second chapter")) << s->ScreenText();
    Quit();
  }
}

}  // namespace
}  // namespace quire::testing
