// Saved screens: restoring cells and cursor, ten deep, and the eleventh push.
#include "toolkit/screen_stack.h"

#include "test_support.h"
#include "toolkit/boxes.h"

namespace quire::testing {
namespace {

class ScreenStackTest : public ConsoleTest {};

TEST_F(ScreenStackTest, PopRestoresEveryCellAndTheCursorInsideTheRegion) {
  PlaceCursor(10, 5);
  PutText("text");
  const std::vector<std::string> before = ScreenText();
  PushScreen();
  SetInk(3);
  SetPaper(4);
  ClearRegion();
  PutText("over");
  PopScreen();
  EXPECT_EQ(ScreenText(), before);
  EXPECT_EQ(AttrAt(10, 5), Attr(15, 1));
  EXPECT_EQ(CursorColumn(), 14);
  EXPECT_EQ(CursorRow(), 5);
  EXPECT_EQ(ScreenDepth, 0);
}

TEST_F(ScreenStackTest, AParkedCursorIsNotRestoredInAWholeScreenRegion) {
  HideCursor();
  PushScreen();
  EXPECT_EQ((*ScreenStack[1])[4000], 2);
  EXPECT_EQ((*ScreenStack[1])[4001], 26);
  PlaceCursor(5, 7);
  PopScreen();
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(CursorRow(), 7);
}

TEST_F(ScreenStackTest, TenDeepRestoreInOrderAndTheEleventhSavesNothing) {
  // Screen k shows the digit of its depth in the top-left cell.
  for (int k = 0; k <= 10; ++k) {
    PlaceCursor(1, 1);
    PutChar(static_cast<uint8_t>('A' + k));
    PushScreen();
  }
  EXPECT_EQ(ScreenDepth, 10);  // the eleventh push saved nothing
  PlaceCursor(1, 1);
  PutChar('Z');
  // Its pop restores the tenth saved screen, removing that box as well.
  for (int k = 9; k >= 0; --k) {
    PopScreen();
    EXPECT_EQ(CharAt(1, 1), 'A' + k);
  }
  EXPECT_EQ(ScreenDepth, 0);
  // Surplus pops only empty the message lines.
  MessageLines[5].Assign("x");
  PutChar('Q');
  PopScreen();
  EXPECT_EQ(CharAt(2, 1), 'Q');
  EXPECT_TRUE(MessageLines[5].empty());
}

}  // namespace
}  // namespace quire::testing
