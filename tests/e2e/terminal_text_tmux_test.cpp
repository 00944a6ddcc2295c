// Wide characters, marks and emoji through tmux: the test program runs
// itself in a tmux window as a small console program that first asks tmux
// where its cursor stands after each character (the terminal's own width
// for it), then shows them through the terminal backend; the test reads
// the window as tmux holds it.
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/terminal_backend.h"
#include "e2e/tmux_session.h"
#include "test_support.h"
#include "text/char_width.h"
#include "text/utf8_decode.h"

namespace quire {
namespace {

// The rows the program shows, each ending in the marker 'x' that the
// second frame changes to 'y'.
const std::vector<std::string> kRows = {
    "中文 あい ｆｕｌｌ 한글 x",                // East Asian wide
    "e\u0301te\u0301 n\u0303 a\u0308\u0304 x",  // marks on their letter
    "😀 🎉 👍 ☕ ⌚ ✅ 🥱 🫠 x",   // emoji shown as emoji
    "★ ☺ ♥ € → ½ Ж σ x",                        // one column each
};

// The characters whose width the terminal is asked for: each unit of the
// rows (a character and the marks on it), apart from blanks and markers.
std::vector<std::string> Units() {
  std::vector<std::string> units;
  for (const std::string& row : kRows) {
    const auto* p = reinterpret_cast<const unsigned char*>(row.data());
    for (size_t at = 0, length = 0; at < row.size();) {
      size_t end = at;
      DecodeUtf8(p + at, row.size() - at, &length);
      end += length;
      while (end < row.size()) {
        const char32_t next = DecodeUtf8(p + end, row.size() - end, &length);
        if (CharWidth(next) != 0) break;
        end += length;
      }
      const std::string unit = row.substr(at, end - at);
      if (unit != " " && unit != "x") units.push_back(unit);
      at = end;
    }
  }
  return units;
}

// Writes each unit at the start of a cleared line and reads the cursor
// report that follows: the columns the terminal gave it, one a line.
bool ProbeWidths(const std::string& path) {
  termios saved, raw;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  std::ofstream out(path);
  for (const std::string& unit : Units()) {
    const std::string ask = "\r\x1b[K" + unit + "\x1b[6n";
    if (write(STDOUT_FILENO, ask.data(), ask.size()) != static_cast<ssize_t>(ask.size())) return false;
    std::string reply;
    char c = 0;
    while (read(STDIN_FILENO, &c, 1) == 1 && c != 'R') reply += c;
    const size_t semicolon = reply.find(';');
    out << (semicolon == std::string::npos ? -1 : std::atoi(reply.c_str() + semicolon + 1) - 1) << "\n";
  }
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return static_cast<bool>(out);
}

// The console program: the rows on the screen; on n every marker becomes
// 'y' (each one cell the display moves to on its own); q ends.
int TextProgram() {
  if (!ProbeWidths(std::getenv("QUIRE_WIDTHS_FILE"))) return 3;
  std::string error;
  auto terminal = TerminalBackend::Open(TerminalOptions::FromEnvironment(), &error);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  ActiveBackend = terminal.get();
  int code = 0;
  try {
    ConsoleReset();
    auto draw = [](char marker) {
      for (size_t i = 0; i < kRows.size(); ++i) {
        std::string row = kRows[i];
        row.back() = marker;
        WriteText(1, static_cast<int>(i) + 1, ScreenWidth(), row, TextLayout{});
      }
    };
    draw('x');
    WriteText(1, 10, ScreenWidth(), "READY", TextLayout{});
    while (true) {
      const KeyCode key = TakeKey();
      if (key == 'q') break;
      if (key == 'n') draw('y');
    }
  } catch (const ProgramEnd& end) {
    code = end.exit_code;
  }
  terminal->Restore();
  return code;
}

// Run as the child program when asked to, once the program has started
// (the screen's own tables are made by then) and before any test runs.
class ChildProgram : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* role = std::getenv("QUIRE_TMUX_CHILD");
    if (role && std::string(role) == "text") std::_Exit(TextProgram());
  }
};
[[maybe_unused]] ::testing::Environment* const kChild = ::testing::AddGlobalTestEnvironment(new ChildProgram);

std::string SelfPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(TerminalTextTmux, TmuxGivesEachCharacterTheProgramsWidthAndShowsItInPlace) {
  const testing::TempDir dir;
  const std::string widths_file = dir.path() + "/widths";
  testing::TmuxSession tmux(dir.path(),
                            {"QUIRE_TMUX_CHILD=text", "QUIRE_WIDTHS_FILE=" + widths_file, "LANG=C.UTF-8", "LC_ALL="},
                            80, 25, "", SelfPath());
  ASSERT_TRUE(tmux.WaitFor("READY")) << ::testing::PrintToString(tmux.Screen());

  // The terminal's width for each character is the program's.
  std::ifstream in(widths_file);
  const std::vector<std::string> units = Units();
  for (const std::string& unit : units) {
    int width = -2;
    in >> width;
    const auto* p = reinterpret_cast<const unsigned char*>(unit.data());
    size_t length = 0;
    EXPECT_EQ(width, CharWidth(DecodeUtf8(p, unit.size(), &length))) << unit;
  }

  auto expect_rows = [&](char marker) {
    const std::vector<std::string> screen = tmux.Screen();
    ASSERT_GE(screen.size(), kRows.size());
    for (size_t i = 0; i < kRows.size(); ++i) {
      std::string row = kRows[i];
      row.back() = marker;
      EXPECT_EQ(TrimRight(screen[i]), row) << "row " << i + 1;
    }
  };
  expect_rows('x');
  // Each marker is sent alone, at the column the program has it: where
  // the terminal put a character into other columns, it lands elsewhere.
  tmux.SendKeys("n");
  const bool changed = tmux.WaitFor("Ж σ y");  // the last row's marker, the last sent
  expect_rows('y');
  EXPECT_TRUE(changed);
  tmux.SendKeys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// The fitted view of the libvterm tests (QUIRE_VTERM_CHILD=fitted) in a
// tmux window that is resized: each size arrives as a key, and the view
// fills the window again.
TEST(TerminalTextTmux, AResizedWindowIsFilledAgainByTheView) {
  const testing::TempDir dir;
  testing::TmuxSession tmux(dir.path(), {"QUIRE_VTERM_CHILD=fitted", "LANG=C.UTF-8", "LC_ALL="}, 60, 20, "",
                            SelfPath());
  for (const auto& [columns, rows] : std::vector<std::pair<int, int>>{{60, 20}, {100, 30}, {40, 12}}) {
    const std::string size = std::to_string(columns) + " x " + std::to_string(rows) + " fitted";
    if (columns != 60) tmux.Resize(columns, rows);
    ASSERT_TRUE(tmux.WaitFor(size)) << ::testing::PrintToString(tmux.Screen());
    // BR in the last row's third and second last columns (字 left off: no
    // room; tmux leaves off the blanks at a row's end).
    const std::string corner = std::string(static_cast<size_t>(columns - 3), ' ') + "BR";
    const auto last_row = [&] {
      const std::vector<std::string> screen = tmux.Screen();
      return screen.empty() ? std::string() : screen.back();
    };
    for (int waited = 0; waited < 2000 && last_row() != corner; waited += 20) usleep(20000);
    const std::vector<std::string> screen = tmux.Screen();
    ASSERT_EQ(static_cast<int>(screen.size()), rows);
    EXPECT_EQ(screen[0].rfind("中TL", 0), 0u) << screen[0];
    EXPECT_EQ(screen.back(), corner);
    EXPECT_EQ(screen[static_cast<size_t>(rows / 2 - 1)].find(size), 1u);
  }
  tmux.SendKeys("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
}  // namespace quire
