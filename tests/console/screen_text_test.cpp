// Cells that hold any character: what PutUtf8 and WriteText leave in
// CellMemory and CellText, on the 80 x 25 screen and on a fitted one.
#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"
#include "test_support.h"
#include "toolkit/screen_stack.h"

namespace quire {
namespace {

using testing::ConsoleTest;
using testing::RowText;

uint32_t TextAt(int column, int row) { return CellText[(row - 1) * ScreenWidth() + (column - 1)]; }
uint8_t ByteAt(int column, int row) { return CellMemory[((row - 1) * ScreenWidth() + (column - 1)) * 2]; }

class ScreenTextTest : public ConsoleTest {};

TEST_F(ScreenTextTest, EachCharacterTakesItsCellsWithItsGlyphByteBeside) {
  struct Case {
    const char* text;
    uint8_t byte;     // the cell byte of the first cell
    uint32_t shown;   // CellText of the first cell
    int next_column;  // where the cursor stands after it
  };
  const Case cases[] = {
      {"A", 'A', 0, 2},
      {"\xC3\xA9", 0x82, 0, 2},               // é has a glyph of its own
      {"\xD0\x96", '?', 0x416, 2},            // Cyrillic Ж
      {"\xCE\xA3", 0xE4, 0, 2},               // Greek Σ is a code page 437 glyph
      {"\xE6\x97\xA5", '?', 0x65E5, 3},       // 日 takes two cells
      {"\xE2\x80\x8B", ' ', 0, 1},            // a zero width space takes none
      {"\xF0\x9F\x98\x80", '?', 0x1F600, 3},  // an emoji shown as emoji
  };
  for (const Case& c : cases) {
    ConsoleReset();
    PutUtf8(c.text);
    EXPECT_EQ(ByteAt(1, 1), c.byte) << c.text;
    EXPECT_EQ(TextAt(1, 1), c.shown) << c.text;
    EXPECT_EQ(CursorColumn(), c.next_column) << c.text;
    if (c.next_column == 3) {
      EXPECT_EQ(TextAt(2, 1), WideTail) << c.text;
    }
  }
}

TEST_F(ScreenTextTest, MarksStandOnTheCellBeforeThem) {
  PutUtf8("e\xCC\x81x");  // e, combining acute, x
  ASSERT_TRUE(IsCluster(TextAt(1, 1)));
  EXPECT_EQ(CellCluster(TextAt(1, 1)), "e\xCC\x81");
  EXPECT_EQ(ByteAt(1, 1), 'e');
  EXPECT_EQ(ByteAt(2, 1), 'x');
  // The same cluster again is the same cell value, so frames compare equal.
  const uint32_t first = TextAt(1, 1);
  PutUtf8("e\xCC\x81");
  EXPECT_EQ(TextAt(3, 1), first);
}

// Characters that only say where a line may break or which way text runs
// are in no cell: the cell is the character before them alone.
TEST_F(ScreenTextTest, InvisibleFormatCharactersAreLeftOutOfTheirCell) {
  const char* const invisible[] = {"\xC2\xAD", "\xE2\x80\x8B", "\xE2\x80\x8F", "\xE2\x81\xA0", "\xEF\xBB\xBF"};
  for (const char* mark : invisible) {
    ConsoleReset();
    PutUtf8(std::string(" ") + mark + "x\xD0\x96" + mark + "y");
    EXPECT_EQ(TextAt(1, 1), 0u) << mark;
    EXPECT_EQ(ByteAt(2, 1), 'x') << mark;
    EXPECT_EQ(TextAt(3, 1), 0x416u) << mark;
    EXPECT_EQ(ByteAt(4, 1), 'y') << mark;
  }
  // The emoji joiner stays on its emoji.
  ConsoleReset();
  PutUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D");
  EXPECT_EQ(CellCluster(TextAt(1, 1)), "\xF0\x9F\x91\xA8\xE2\x80\x8D");
}

TEST_F(ScreenTextTest, AWideCharacterInTheLastColumnMovesToTheNextRow) {
  SetRegion(1, 1, 10, 3);
  PutText("123456789");
  PutUtf8("\xE6\x97\xA5");
  EXPECT_EQ(ByteAt(10, 1), ' ');
  EXPECT_EQ(TextAt(10, 1), 0u);
  EXPECT_EQ(TextAt(1, 2), 0x65E5u);
  EXPECT_EQ(TextAt(2, 2), WideTail);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 3);
}

TEST_F(ScreenTextTest, ABytePutOverACharacterShowsTheByte) {
  PutUtf8("\xD0\x96");
  PlaceCursor(1, 1);
  PutChar('A');
  EXPECT_EQ(TextAt(1, 1), 0u);
  EXPECT_EQ(ByteAt(1, 1), 'A');
}

TEST_F(ScreenTextTest, WriteTextFillsOneRowAndNeverPassesItsEnd) {
  SetScreenSize(12, 4);
  const TextLayout text_file{.tab_stop = 8};
  // A tab reaches column 9 counted from the row's start; the wide character
  // that would need columns 12 and 13 is left off.
  EXPECT_EQ(WriteText(1, 4, 12, "ab\tcde\xE6\x97\xA5", text_file), 12);
  EXPECT_EQ(RowText(4, 1, 12), "ab      cde ");
  EXPECT_EQ(TextAt(12, 4), 0u);
  EXPECT_EQ(WriteText(1, 3, 12, "\xE6\x97\xA5\xE6\x97\xA5", text_file), 5);
  EXPECT_EQ(testing::ShownRow(3, 1, 4), "\xE6\x97\xA5\xE6\x97\xA5");
  // Nothing scrolled, the cursor did not move.
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 1);
  // A code page 437 chapter's bytes go in as they are, a cell each.
  EXPECT_EQ(WriteText(3, 1, 12, "\x09\xC9", TextLayout{.tab_stop = 0, .byte_cells = true}), 5);
  EXPECT_EQ(ByteAt(3, 1), 0x09);
  EXPECT_EQ(ByteAt(4, 1), 0xC9);
}

TEST_F(ScreenTextTest, AFittedScreenHasItsOwnRowsAndItsBoxesComeBack) {
  SetScreenSize(40, 12);
  EXPECT_EQ(ScreenWidth(), 40);
  EXPECT_EQ(ScreenHeight(), 12);
  SetRegion(1, 12, 40, 12);
  PutUtf8("\xD0\x96");
  EXPECT_EQ(TextAt(1, 12), 0x416u);
  PushScreen();
  SetRegion(1, 1, 40, 12);
  ClearRegion();
  EXPECT_EQ(TextAt(1, 12), 0u);
  PopScreen();
  EXPECT_EQ(TextAt(1, 12), 0x416u);
  // A region beyond the fitted screen is refused as one beyond 80 x 25 is.
  SetRegion(1, 1, 41, 12);
  EXPECT_EQ(ActiveRegion().right, 40);
  ConsoleReset();
  EXPECT_EQ(ScreenWidth(), 80);
  EXPECT_EQ(ScreenHeight(), 25);
}

}  // namespace
}  // namespace quire
