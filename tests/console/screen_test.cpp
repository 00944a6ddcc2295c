// The text screen's writing rules: region, cursor, wrapping, scrolling and
// the control characters.
#include "console/screen.h"

#include "test_support.h"

namespace quire::testing {
namespace {

class ScreenTest : public ConsoleTest {};

TEST_F(ScreenTest, FullWidthWriteIntoOneRowRegionScrollsItselfAway) {
  SetInk(14);
  SetPaper(4);
  SetRegion(1, 5, 80, 5);
  PutText(std::string(80, 'x'));
  EXPECT_EQ(RowText(5), std::string(80, ' '));
  EXPECT_EQ(AttrAt(1, 5), Attr(14, 4));  // the new row is blank in the attribute in force
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ScreenTest, RefusedRegionsChangeNeitherRegionNorCursor) {
  SetRegion(3, 4, 60, 20);
  PlaceCursor(5, 6);
  struct Case {
    int l, t, r, b;
  };
  for (const Case c : {Case{0, 1, 80, 25}, Case{1, 1, 81, 25}, Case{5, 1, 4, 25}, Case{1, 0, 80, 25},
                       Case{1, 10, 80, 9}, Case{1, 1, 80, 26}}) {
    SetRegion(c.l, c.t, c.r, c.b);
    const Region r = ActiveRegion();
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 60);
    EXPECT_EQ(r.bottom, 20);
    EXPECT_EQ(CursorColumn(), 5);
    EXPECT_EQ(CursorRow(), 6);
  }
}

TEST_F(ScreenTest, CursorOutsideRegionIsRefusedAndParkedCursorReadsRow26) {
  SetRegion(10, 5, 20, 8);
  EXPECT_EQ(CursorColumn(), 1);
  PlaceCursor(12, 1);  // column 21 on the screen: outside
  EXPECT_EQ(CursorColumn(), 1);
  PlaceCursor(11, 4);
  EXPECT_EQ(CursorColumn(), 11);
  EXPECT_EQ(CursorRow(), 4);

  SetRegion(1, 1, 80, 25);
  SetHardwareCursor(25, 1);
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 26);
  // In a region lower down, the positions count from its corner.
  SetRegion(1, 25, 80, 25);
  SetHardwareCursor(25, 1);
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(ScreenTest, ControlCharactersMoveTheCursorAndWriteNothing) {
  SetRegion(5, 3, 14, 4);
  PutText("ab");
  PutChar(8);
  PutChar(8);
  PutChar(8);  // at the left edge: stays
  EXPECT_EQ(CursorColumn(), 1);
  PutText("XY");
  PutChar(10);  // down, same column
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 2);
  PutChar(13);
  EXPECT_EQ(CursorColumn(), 1);
  PutChar(7);
  EXPECT_EQ(backend.bells(), 1);
  EXPECT_EQ(RowText(3, 5, 14), "XY        ");
  EXPECT_EQ(RowText(4, 5, 14), "          ");
  // A line feed on the bottom row scrolls the region, and only the region.
  PutText("cd");
  PutChar(10);
  EXPECT_EQ(RowText(3, 5, 14), "cd        ");
  EXPECT_EQ(RowText(3, 1, 4), "    ");
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(ScreenTest, WritingWrapsAtTheRegionsRightEdge) {
  SetRegion(11, 2, 15, 3);
  PutText("abcdefg");
  EXPECT_EQ(RowText(2, 10, 16), " abcde ");
  EXPECT_EQ(RowText(3, 10, 16), " fg    ");
  NewLine();
  PutText("h");  // scrolls: the first row goes
  EXPECT_EQ(RowText(2, 11, 15), "fg   ");
  EXPECT_EQ(RowText(3, 11, 15), "h    ");
}

TEST_F(ScreenTest, InkPaperAndBlinkMakeTheAttribute) {
  SetInk(15);
  SetPaper(1);
  EXPECT_EQ(TextAttribute, Attr(15, 1));
  SetPaper(15);  // a paper shows by its low three bits
  EXPECT_EQ(TextAttribute, Attr(15, 7));
  SetInk(128 + 0);  // above 15: low four bits, blinking
  EXPECT_EQ(TextAttribute, Attr(0, 7, true));
  SetInk(14);
  EXPECT_EQ(TextAttribute, Attr(14, 7));
  ClearRegion();
  EXPECT_EQ(AttrAt(80, 25), Attr(14, 7));
  EXPECT_EQ(CharAt(80, 25), ' ');
}

TEST_F(ScreenTest, CellsOffTheScreenAreNeverWritten) {
  SetHardwareCursor(25, 78);  // below the screen
  const std::vector<std::string> before = ScreenText();
  PutText("zz");
  // The characters fall off the screen; the wrap then scrolls the screen.
  EXPECT_EQ(ScreenText()[0], before[1]);
}

}  // namespace
}  // namespace quire::testing
