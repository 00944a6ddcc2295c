// The terminal backend seen through a real terminal emulator: the test
// program runs itself on a pseudo-terminal as a tiny console program and
// reads the emulated screen.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/run_config.h"
#include "console/backend.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/terminal_backend.h"
#include "console/terminal_output.h"
#include "e2e/vterm_harness.h"
#include "system/file_tree.h"
#include "text/cp437.h"

namespace quire {
namespace {

using testing::VtermCell;
using testing::VtermMouse;
using testing::VtermSession;

void Put(int column, int row, uint8_t ch, uint8_t attr) {
  uint8_t* cell = &CellMemory[((row - 1) * ScreenColumns + column - 1) * 2];
  cell[0] = ch;
  cell[1] = attr;
}

// The console program: every byte's glyph on rows 1-4 (64 a row), the 16
// inks on row 6, the 8 papers on row 7, blinking yellow on row 8, the cursor
// at column 10, row 20; each key's code is logged on row 22 until q.
int ScreenProgram() {
  // The mouse as the program's configuration has it, from the variables.
  std::vector<std::string> warnings;
  std::string error;
  const auto config =
      app::ResolveRunConfiguration({}, {}, app::ProcessEnvironment, CurrentDirectory(), &warnings, &error);
  TerminalOptions options = TerminalOptions::FromEnvironment();
  if (config) options.mouse = config->mouse;
  auto terminal = config ? TerminalBackend::Open(options, &error) : nullptr;
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  ActiveBackend = terminal.get();
  int code = 0;
  try {
    ConsoleReset();
    for (int b = 0; b < 256; ++b) Put(1 + b % 64, 1 + b / 64, static_cast<uint8_t>(b), 0x07);
    for (int ink = 0; ink < 16; ++ink) Put(1 + ink, 6, 'A', static_cast<uint8_t>(ink));
    for (int paper = 0; paper < 8; ++paper) Put(1 + paper, 7, 'B', static_cast<uint8_t>(0x0F | paper << 4));
    Put(1, 8, 'C', 0x8E);
    SetHardwareCursor(19, 9);
    std::string log;
    while (true) {
      const KeyCode key = TakeKey();
      if (key == 'q') break;
      log += std::to_string(key) + " ";
      for (size_t i = 0; i < log.size() && i < 80; ++i) Put(static_cast<int>(i) + 1, 22, log[i], 0x07);
    }
  } catch (const ProgramEnd& end) {
    code = end.exit_code;
  }
  terminal->Restore();
  return code;
}

// Run as the child program when asked to, before the tests start.
const bool kIsChild = [] {
  const char* role = std::getenv("QUIRE_VTERM_CHILD");
  if (role && std::string(role) == "screen") std::_Exit(ScreenProgram());
  return false;
}();

// The DOS colour number's ANSI number.
constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

class TerminalVterm : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(VtermSession::Available(&why)) << why << ": run tools/install-deps.sh";
  }

  // The console program on a terminal of the given size and environment.
  std::unique_ptr<VtermSession> Start(int columns, int rows, std::vector<std::string> env) {
    env.push_back("QUIRE_VTERM_CHILD=screen");
    for (const char* unset : {"LC_ALL=", "LC_CTYPE=", "COLORTERM=", "QUIRE_MOUSE="}) {
      bool given = false;
      for (const std::string& e : env) given = given || e.rfind(std::string(unset), 0) == 0;
      if (!given) env.push_back(unset);
    }
    auto session = std::make_unique<VtermSession>(columns, rows, std::vector<std::string>{"/proc/self/exe"}, env);
    // Drawn once the cursor has gone to its place, the last thing sent.
    const int left = (columns - 80) / 2, top = (rows - 25) / 2;
    EXPECT_TRUE(session->WaitUntil([&] {
      return session->ScreenText().find("BBBBBBBB") != std::string::npos && session->cursor_column() == left + 9 &&
             session->cursor_row() == top + 19;
    })) << session->ScreenText();
    return session;
  }
};

TEST_F(TerminalVterm, EveryCellByteShowsAsItsGlyph) {
  auto s = Start(80, 25, {"TERM=xterm-256color", "LANG=C.UTF-8"});
  for (int b = 0; b < 256; ++b) {
    const char32_t expected = b == 0 ? U' ' : Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_EQ(s->Cell(b % 64, b / 64).ch, expected) << "byte " << b;
  }
  // Nothing a cell held moved the cursor or scrolled: the rest is intact.
  EXPECT_EQ(s->RowText(4), std::string(80, ' '));
  EXPECT_EQ(s->RowText(5).substr(0, 17), "AAAAAAAAAAAAAAAA ");
}

TEST_F(TerminalVterm, InksPapersAndBlinkBySixteenColourNumbers) {
  auto s = Start(80, 25, {"TERM=xterm-256color", "LANG=C.UTF-8"});
  for (int ink = 0; ink < 16; ++ink) {
    const VtermCell cell = s->Cell(ink, 5);
    EXPECT_EQ(cell.fg_index, kAnsi[ink]) << "ink " << ink;
    EXPECT_EQ(cell.bg_index, 0) << "ink " << ink;
    EXPECT_FALSE(cell.blink);
  }
  for (int paper = 0; paper < 8; ++paper) {
    const VtermCell cell = s->Cell(paper, 6);
    EXPECT_EQ(cell.bg_index, kAnsi[paper]) << "paper " << paper;
    EXPECT_EQ(cell.fg_index, 15) << "paper " << paper;
  }
  const VtermCell blinking = s->Cell(0, 7);
  EXPECT_TRUE(blinking.blink);
  EXPECT_EQ(blinking.fg_index, 11);
  EXPECT_FALSE(s->Cell(1, 7).blink);
}

TEST_F(TerminalVterm, TruecolorShowsTheVgaPalette) {
  auto s = Start(80, 25, {"TERM=xterm-256color", "LANG=C.UTF-8", "COLORTERM=truecolor"});
  auto rgb = [](const uint8_t* c) { return std::vector<int>{c[0], c[1], c[2]}; };
  EXPECT_EQ(rgb(s->Cell(14, 5).fg_rgb), (std::vector<int>{255, 255, 85}));  // yellow
  EXPECT_EQ(rgb(s->Cell(6, 5).fg_rgb), (std::vector<int>{170, 85, 0}));     // brown
  EXPECT_EQ(rgb(s->Cell(8, 5).fg_rgb), (std::vector<int>{85, 85, 85}));     // dark grey
  EXPECT_EQ(rgb(s->Cell(1, 6).bg_rgb), (std::vector<int>{0, 0, 170}));      // blue paper
  EXPECT_EQ(rgb(s->Cell(4, 6).bg_rgb), (std::vector<int>{170, 0, 0}));      // red paper
  EXPECT_EQ(rgb(s->Cell(0, 6).bg_rgb), (std::vector<int>{0, 0, 0}));
}

TEST_F(TerminalVterm, WithoutUtf8BoxesComeFromTheLineDrawingSet) {
  auto s = Start(80, 25, {"TERM=xterm", "LANG=C"});
  auto at = [&](int byte) { return s->Cell(byte % 64, byte / 64).ch; };
  EXPECT_EQ(at(0xC9), U'┌');  // ╔ as the nearest the set has
  EXPECT_EQ(at(0xDA), U'┌');
  EXPECT_EQ(at(0xC4), U'─');
  EXPECT_EQ(at(0xBA), U'│');
  EXPECT_EQ(at(0xC5), U'┼');
  EXPECT_EQ(at(0x82), U'e');  // é as ASCII
  EXPECT_EQ(at(0x01), U'o');
  EXPECT_EQ(at('q'), U'q');  // letters stay letters next to line drawing
  // Eight colours: yellow is bold brown.
  EXPECT_EQ(s->Cell(14, 5).fg_index, 3);
  EXPECT_TRUE(s->Cell(14, 5).bold);
  EXPECT_FALSE(s->Cell(6, 5).bold);
}

TEST_F(TerminalVterm, TakesTheTerminalOverAndGivesItBack) {
  auto s = Start(80, 25, {"TERM=xterm-256color", "LANG=C.UTF-8"});
  EXPECT_TRUE(s->alternate_screen());
  EXPECT_EQ(s->mouse(), VtermMouse::Move);
  EXPECT_TRUE(s->cursor_visible());
  EXPECT_EQ(s->cursor_column(), 9);
  EXPECT_EQ(s->cursor_row(), 19);
  // Ctrl-C is the key 3; a mouse report is no key; the wheel is Down.
  s->Type("\x03\x1b[A\x1b[<35;5;5M\x1b[<65;5;5M");
  EXPECT_TRUE(s->WaitUntil([&] { return s->RowText(21).rfind("3 0 72 0 80 ", 0) == 0; })) << s->RowText(21);
  s->Type("q");
  const int status = s->WaitExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(s->alternate_screen());
  EXPECT_EQ(s->mouse(), VtermMouse::None);
  EXPECT_TRUE(s->cursor_visible());
}

TEST_F(TerminalVterm, MouseOffAsksForNoReports) {
  auto s = Start(80, 25, {"TERM=xterm-256color", "LANG=C.UTF-8", "QUIRE_MOUSE=off"});
  EXPECT_EQ(s->mouse(), VtermMouse::None);
}

TEST_F(TerminalVterm, CentredInALargerTerminalAndRedrawnOnResize) {
  auto s = Start(100, 30, {"TERM=xterm-256color", "LANG=C.UTF-8"});
  EXPECT_EQ(s->Cell(11, 2).ch, U'☺');  // byte 1 at the centred screen's column 2
  EXPECT_EQ(s->Cell(10, 2).ch, U' ');
  EXPECT_EQ(s->Cell(9, 2).ch, 0u);  // the margin is left alone
  EXPECT_EQ(s->cursor_column(), 19);
  EXPECT_EQ(s->cursor_row(), 21);

  s->Resize(70, 20);
  EXPECT_TRUE(s->WaitUntil([&] {
    return s->ScreenText().find(SizeNotice) != std::string::npos && !s->cursor_visible();
  })) << s->ScreenText();
  s->Resize(90, 27);
  EXPECT_TRUE(s->WaitUntil([&] {
    return s->Cell(6, 1).ch == U'☺' && s->cursor_column() == 14 && s->cursor_row() == 20;
  })) << s->ScreenText();
  EXPECT_EQ(s->ScreenText().find(SizeNotice), std::string::npos);
  EXPECT_TRUE(s->cursor_visible());
}

TEST_F(TerminalVterm, SignalsGiveTheTerminalBack) {
  {
    auto s = Start(80, 25, {"TERM=xterm-256color", "LANG=C.UTF-8"});
    kill(s->pid(), SIGTERM);
    const int status = s->WaitExit();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(s->alternate_screen());
    EXPECT_EQ(s->mouse(), VtermMouse::None);
    EXPECT_TRUE(s->cursor_visible());
  }
  {
    // The break: "^C" at the cursor, then exit code 255.
    auto s = Start(80, 25, {"TERM=xterm-256color", "LANG=C.UTF-8"});
    kill(s->pid(), SIGINT);
    const int status = s->WaitExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    // Written where the cursor stood, (10, 20), at most showing the cursor between.
    std::string before = s->output().substr(0, s->output().rfind("^C"));
    while (before.size() > 4 && (before.back() == 'h' || before.back() == 'l')) {
      const size_t mode = before.rfind("\x1b[?");
      if (mode == std::string::npos) break;
      before.erase(mode);
    }
    EXPECT_TRUE(before.ends_with("\x1b[20;10H")) << ::testing::PrintToString(s->output());
    EXPECT_FALSE(s->alternate_screen());
    EXPECT_EQ(s->mouse(), VtermMouse::None);
  }
}

TEST_F(TerminalVterm, TheReaderDrawsItsBoxesAndEndsOnEsc) {
  const std::string sample = std::string(QUIRE_SOURCE_DIR) + "/examples/sample";
  VtermSession s(80, 25, {QUIRE_BINARY, sample}, {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "QUIRE_SOUND=off"});
  ASSERT_TRUE(s.WaitForText("QUIT")) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("╔"), std::string::npos);
  EXPECT_NE(s.ScreenText().find("╝"), std::string::npos);
  EXPECT_TRUE(s.alternate_screen());
  s.Type("\x1b");
  const int status = s.WaitExit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(s.alternate_screen());
  EXPECT_TRUE(s.cursor_visible());
}

}  // namespace
}  // namespace quire
