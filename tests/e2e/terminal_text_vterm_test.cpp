// Cells that hold their own characters, drawn by the terminal output and
// read back from a real terminal emulator (libvterm) cell by cell: the
// program's widths (the Unicode data) and the terminal's must agree for
// every character to stand where the screen has it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/terminal_backend.h"
#include "console/terminal_caps.h"
#include "console/terminal_output.h"
#include "e2e/vterm_harness.h"
#include "text/char_width.h"
#include "text/cp437.h"
#include "text/utf8_decode.h"

namespace quire {
namespace {

using testing::VtermCell;
using testing::VtermScreen;
using testing::VtermSession;

std::u32string Decode(std::string_view utf8) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t at = 0, length = 0; at < utf8.size(); at += length) out += DecodeUtf8(p + at, utf8.size() - at, &length);
  return out;
}

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

// The screen as the console holds it now, cursor parked below it.
ScreenImage CurrentImage() {
  return ScreenImage{CellMemory, 1, ScreenHeight() + 1, false, ScreenWidth(), ScreenHeight(), CellText};
}

// Decoded text into row `row` from column 1, as a view of decoded text puts it.
void Write(int row, std::string_view utf8, int column = 1) {
  WriteText(column, row, ScreenWidth(), utf8, TextLayout{});
}

class TerminalTextVterm : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(VtermSession::Available(&why)) << why << ": run tools/install-deps.sh";
    ConsoleReset();
  }
  void TearDown() override { ConsoleReset(); }

  // A terminal of the given size that the output draws on.
  void Open(int columns, int rows) {
    vt_ = std::make_unique<VtermScreen>(columns, rows);
    out_ = std::make_unique<TerminalOutput>(TerminalCaps::Load("xterm-256color", -1, true, false));
    out_->Resize(columns, rows);
    vt_->Feed(out_->caps().smcup + out_->caps().rmam);
  }
  // Sends what the screen's change needs; returns the bytes.
  std::string Present() {
    const std::string bytes = out_->Render(CurrentImage());
    vt_->Feed(bytes);
    return bytes;
  }

  // The characters a cell holds, its byte's glyph where it holds none.
  static std::u32string Characters(size_t i) {
    const uint32_t text = CellText[i];
    if (text == 0) return CellMemory[i * 2] == 0 ? U" " : std::u32string(1, Cp437ToUnicode(CellMemory[i * 2]));
    if (IsCluster(text)) return Decode(CellCluster(text));
    return std::u32string(1, static_cast<char32_t>(text));
  }
  static bool WideLead(size_t i) {
    return CellText[i] != 0 && CellText[i] != WideTail && CharWidth(Characters(i)[0]) == 2;
  }

  // Every cell of the screen as the emulator shows it, at the output's
  // origin: each cell's character with its marks (or its byte's glyph), a
  // wide one over two columns; half a wide character, its other half
  // written over, as a blank.
  void ExpectTerminalAgrees() {
    const int left = out_->origin_column(), top = out_->origin_row();
    for (int row = 0; row < ScreenHeight(); ++row) {
      for (int column = 0; column < ScreenWidth(); ++column) {
        const size_t i = static_cast<size_t>(row * ScreenWidth() + column);
        const VtermCell cell = vt_->Cell(left + column, top + row);
        const std::string where = "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1);
        const bool tail = CellText[i] == WideTail;
        if (tail && column > 0 && WideLead(i - 1)) {
          EXPECT_TRUE(cell.tail) << where << " should be the right half of a wide character, holds "
                                 << Utf8(cell.chars);
          continue;
        }
        const bool wide = WideLead(i) && column + 1 < ScreenWidth() && CellText[i + 1] == WideTail;
        const std::u32string expected = tail || (WideLead(i) && !wide) ? U" " : Characters(i);
        const std::u32string shown = cell.chars.empty() ? U" " : cell.chars;
        EXPECT_EQ(Utf8(shown), Utf8(expected)) << where;
        EXPECT_EQ(cell.width, wide ? 2 : 1) << where << ": " << Utf8(expected);
      }
    }
  }

  std::unique_ptr<VtermScreen> vt_;
  std::unique_ptr<TerminalOutput> out_;
};

// Letters of many scripts, each one cell, in the rows the text gives them.
TEST_F(TerminalTextVterm, LettersOfEveryScriptStandInTheirCells) {
  Open(80, 25);
  Write(1, "В чужой жене обычно — Ёж, ЩИ");
  Write(2, "σοφία ΣΟΦΊΑ · ıİşŞğĞ · Հայերեն · ქართული");
  Write(3, "עברית · العربية · Tiếng Việt · Ελληνικά");
  Write(4, "mixed: ╔═╗ box bytes and дом in one row");
  Present();
  ExpectTerminalAgrees();
  // The row reads as the text, nothing folded to code page 437.
  EXPECT_EQ(vt_->Cell(2, 0).chars, U"ч");
  EXPECT_EQ(vt_->Cell(0, 1).chars, U"σ");
}

// Marks stay on the letter they follow: one cell, all its characters.
TEST_F(TerminalTextVterm, ACharacterWithItsMarksIsOneCell) {
  Open(80, 25);
  Write(1, "e\u0301te\u0301 a\u0308\u0304 n\u0303o x");
  Present();
  ExpectTerminalAgrees();
  EXPECT_EQ(vt_->Cell(0, 0).chars, U"e\u0301");
  EXPECT_EQ(vt_->Cell(4, 0).chars, U"a\u0308\u0304");
  EXPECT_EQ(vt_->Cell(9, 0).chars, U"x");  // nothing after them moved
}

// Wide characters take two columns; one that would reach past the last
// column goes to the next row; one that ends in the last column stays.
TEST_F(TerminalTextVterm, WideCharactersTakeTwoColumnsUpToTheRightEdge) {
  Open(80, 25);
  Write(1, "日本語のテキスト、漢字とカナ。ｆｕｌｌ");
  Write(2, "中文", 77);  // 中 in 77-78, 文 would need 79-80: it fits
  Write(3, "中文", 78);  // 文 would need 80-81: left off, its cells blank
  PlaceCursor(79, 4);
  PutUtf8("字x");  // 字 in 79-80, x on the next row
  PlaceCursor(80, 6);
  PutUtf8("字y");  // only the last column left: 字 to the next row's start
  Present();
  ExpectTerminalAgrees();
  EXPECT_TRUE(vt_->Cell(79, 3).tail);
  EXPECT_EQ(vt_->Cell(0, 6).chars, U"字");
  EXPECT_EQ(vt_->Cell(2, 6).chars, U"y");
}

// Emoji shown as emoji are wide; the terminal must think so too. (The
// libvterm packaged here predates the emoji of Unicode 10 and later, such
// as U+1F971 and U+1FAE0, which it takes as one column: those are checked
// through tmux instead.)
TEST_F(TerminalTextVterm, EmojiAndSymbolsByTheirWidth) {
  Open(80, 25);
  Write(1, "😀 🎉 👍 ⌚ ☕ ✅ ★ ☺ ♥ € ≠ → ½");
  Present();
  ExpectTerminalAgrees();
}

// A wide character changed, or half of one written over, never leaves
// half a character behind, and everything after stays in its column.
TEST_F(TerminalTextVterm, ChangesToWideCharactersLeaveNoHalves) {
  Open(80, 25);
  Write(1, "中文字幕 after");
  Write(2, "中文字幕 after");
  Write(3, "中文字幕 after");
  Write(4, "abcdefgh after");
  Present();
  ExpectTerminalAgrees();

  Write(1, "汉", 3);  // one wide character for another
  PlaceCursor(2, 2);
  PutChar('x');  // over the right half of 中
  PlaceCursor(5, 3);
  PutChar('y');       // over the left half of 字
  Write(4, "国", 2);  // a wide one across two narrow ones
  const std::string diff = Present();
  ExpectTerminalAgrees();
  EXPECT_EQ(vt_->Cell(0, 1).chars, U" ");  // 中 lost its right half: a blank
  EXPECT_EQ(vt_->Cell(5, 2).chars, U" ");  // 字 lost its left half: a blank
  EXPECT_EQ(vt_->Cell(9, 3).chars, U"a");  // "after" did not move
  EXPECT_LT(diff.size(), 80u) << ::testing::PrintToString(diff);
}

// Fitted screens of other sizes, centred in the terminal as the 80 x 25
// one is, and cell for cell what the screen holds.
TEST_F(TerminalTextVterm, FittedScreensAreCentredAndAgreeCellForCell) {
  struct Case {
    int columns, rows, terminal_columns, terminal_rows, left, top;
  };
  for (const Case& c : {Case{40, 12, 40, 12, 0, 0}, Case{40, 12, 51, 15, 5, 1}, Case{120, 50, 120, 50, 0, 0},
                        Case{120, 50, 130, 53, 5, 1}}) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + " in " +
                 std::to_string(c.terminal_columns) + " x " + std::to_string(c.terminal_rows));
    SetScreenSize(c.columns, c.rows);
    for (int row = 1; row <= c.rows; ++row) {
      const std::string line = std::to_string(row) + " Строка 行 e\u0301 " + std::string(200, '.');
      Write(row, line);
    }
    Write(c.rows, "中文", c.columns - 1);  // a wide character in the last two columns
    Open(c.terminal_columns, c.terminal_rows);
    Present();
    EXPECT_TRUE(out_->Fits());
    EXPECT_EQ(out_->origin_column(), c.left);
    EXPECT_EQ(out_->origin_row(), c.top);
    ExpectTerminalAgrees();
    EXPECT_EQ(vt_->Cell(c.left, c.top).chars, U"1");
    if (c.left > 0) {
      EXPECT_EQ(vt_->Cell(c.left - 1, c.top).chars, U"");  // the margin untouched
    }
  }
}

// A one-line move of a fitted page scrolls it and draws the new line.
TEST_F(TerminalTextVterm, AFittedPageScrollsByALine) {
  SetScreenSize(40, 12);
  auto page = [](int first) {
    for (int row = 1; row <= 11; ++row) {
      const int line = first + row - 1;
      Write(row, std::to_string(line) + " 第" + std::to_string(line) + "行 жук " + std::string(40, ' '));
    }
    Write(12, "status 状态");
  };
  page(1);
  Open(40, 12);
  Present();
  page(2);
  const std::string up = Present();
  ExpectTerminalAgrees();
  EXPECT_NE(up.find("\x1b[1;11r"), std::string::npos) << ::testing::PrintToString(up);
  page(1);
  Present();
  ExpectTerminalAgrees();
}

}  // namespace
}  // namespace quire

namespace quire {
namespace {

// A fitted view on the terminal backend: its screen the terminal's size,
// its corners marked and its size written in the middle, laid out again
// whenever a resize is announced; q ends it.
int FittedProgram() {
  std::string error;
  auto terminal = TerminalBackend::Open(TerminalOptions::FromEnvironment(), &error);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  ActiveBackend = terminal.get();
  terminal->ReportResizes(true);
  int code = 0;
  try {
    ConsoleReset();
    while (true) {
      int columns = 0, rows = 0;
      terminal->TerminalSize(&columns, &rows);
      SetScreenSize(columns, rows);
      Write(1, "中TL");
      WriteText(columns - 2, rows, columns, "BR字", TextLayout{});
      Write(rows / 2, std::to_string(columns) + " x " + std::to_string(rows) + " fitted", 2);
      KeyCode key = TakeKey();
      while (key != 'q' && !(key == 0 && TakeKey() == ScanResize)) key = TakeKey();
      if (key == 'q') break;
    }
  } catch (const ProgramEnd& end) {
    code = end.exit_code;
  }
  terminal->Restore();
  return code;
}

class FittedChild : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* role = std::getenv("QUIRE_VTERM_CHILD");
    if (role && std::string(role) == "fitted") std::_Exit(FittedProgram());
  }
};
[[maybe_unused]] ::testing::Environment* const kFittedChild = ::testing::AddGlobalTestEnvironment(new FittedChild);

// The view hears of each resize and fills the terminal again: its corners
// in the terminal's corners, never the notice of a screen too big.
TEST(FittedVterm, AResizedTerminalIsFilledAgainByTheView) {
  std::string why;
  ASSERT_TRUE(VtermSession::Available(&why)) << why << ": run tools/install-deps.sh";
  VtermSession s(60, 20, {"/proc/self/exe"},
                 {"QUIRE_VTERM_CHILD=fitted", "TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=", "LC_CTYPE="});
  for (const auto& [columns, rows] : std::vector<std::pair<int, int>>{{60, 20}, {100, 30}, {40, 12}, {132, 43}}) {
    const std::string size = std::to_string(columns) + " x " + std::to_string(rows) + " fitted";
    if (columns != 60) s.Resize(columns, rows);
    ASSERT_TRUE(s.WaitUntil([&] {
      return s.RowText(rows / 2 - 1).find(size) != std::string::npos && s.Cell(columns - 3, rows - 1).ch == U'B';
    })) << s.ScreenText();
    EXPECT_EQ(s.Cell(0, 0).ch, U'中');
    EXPECT_EQ(s.Cell(2, 0).ch, U'T');
    EXPECT_EQ(s.Cell(columns - 2, rows - 1).ch, U'R');  // 字 would need the column past the edge
    EXPECT_EQ(s.ScreenText().find("Quire needs"), std::string::npos);
  }
  s.Type("q");
  EXPECT_EQ(s.WaitExit(), 0);
}

}  // namespace
}  // namespace quire
