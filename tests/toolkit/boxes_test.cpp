// Framed boxes: measuring, centring, automatic placement, drawing, and the
// console's refusals for boxes that do not fit.
#include "toolkit/boxes.h"
#include "test_support.h"
#include "toolkit/box_frame.h"
#include "toolkit/screen_stack.h"

namespace quire::testing {
namespace {

class BoxesTest : public ConsoleTest {};

TEST_F(BoxesTest, StartupScreenIsBlankWhiteOnBlue) {
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(RowText(r), std::string(80, ' '));
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(AttrAt(c, r), Attr(15, 1));
  }
  EXPECT_TRUE(SoundOn);
  EXPECT_EQ(ScreenDepth, 0);
  for (int i = 1; i <= 46; ++i) EXPECT_TRUE(MessageLines[i].empty());
}

TEST_F(BoxesTest, OneLineMessageIsDrawnCellByCell) {
  MessageLines[1].Assign("abc");
  ShowMessage(-1, 1);
  EXPECT_EQ(BoxLeft, 37);
  EXPECT_EQ(BoxTop, 11);
  EXPECT_EQ(ScreenDepth, 1);
  EXPECT_EQ(RowText(11, 36, 45), " \xc9\xcd\xcd\xcd\xcd\xcd\xbb  ");
  EXPECT_EQ(RowText(12, 36, 45), " \xba abc \xba  ");
  EXPECT_EQ(RowText(13, 36, 45), " \xc8\xcd\xcd\xcd\xcd\xcd\xbc  ");
  const uint8_t frame = Attr(14, 2), text = Attr(15, 2), shadow = Attr(15, 0), screen = Attr(15, 1);
  EXPECT_EQ(AttrAt(36, 12), screen);
  EXPECT_EQ(AttrAt(37, 12), frame);
  EXPECT_EQ(AttrAt(38, 12), text);  // blank inside the frame: cleared on the box paper
  EXPECT_EQ(AttrAt(39, 12), text);
  EXPECT_EQ(AttrAt(43, 12), frame);
  EXPECT_EQ(AttrAt(43, 11), frame);
  // The shadow: column 44 from row 12 to 14, row 14 from column 38 to 44.
  for (int r = 11; r <= 14; ++r) EXPECT_EQ(AttrAt(44, r), r == 11 ? screen : shadow) << r;
  for (int c = 37; c <= 45; ++c) EXPECT_EQ(AttrAt(c, 14), (c >= 38 && c <= 44) ? shadow : screen) << c;
  EXPECT_EQ(AttrAt(45, 12), screen);
  // The cursor is parked out of sight.
  EXPECT_EQ(CursorRow(), 26);
  EXPECT_EQ(CursorColumn(), 2);
}

TEST_F(BoxesTest, MeasuringCountsToTheLastNonEmptyLineAndCentres) {
  MeasureMessage();
  EXPECT_EQ(MessageCount, 1);
  EXPECT_EQ(MessageWidth, 0);
  ShowMessage(0, 0);  // all empty: a box four wide and three high at 38, 11
  EXPECT_EQ(RowText(11, 38, 41), "\xc9\xcd\xcd\xbb");
  EXPECT_EQ(RowText(12, 38, 41), "\xba  \xba");
  EXPECT_EQ(RowText(13, 38, 41), "\xc8\xcd\xcd\xbc");
  PopScreen();

  MessageLines[1].Assign("ab");
  MessageLines[3].Assign("wxyzw");
  CenterMessages = true;
  MeasureMessage();
  EXPECT_EQ(MessageCount, 3);
  EXPECT_EQ(MessageWidth, 5);
  EXPECT_EQ(MessageLines[1], " ab  ");  // the odd surplus goes behind
  EXPECT_EQ(MessageLines[2], "     ");  // an empty line inside becomes blanks
  MeasureMessage();
  EXPECT_EQ(MessageLines[1], " ab  ");
}

TEST_F(BoxesTest, AutomaticPlacementRules) {
  MessageLines[1].Assign(std::string(10, 'x'));
  for (int i = 2; i <= 6; ++i) MessageLines[i].Assign("y");
  MeasureMessage();
  AutoPlaceBox();
  EXPECT_EQ(BoxLeft, 33);
  EXPECT_EQ(BoxTop, 8);
  TwoColumnMode = true;
  AutoPlaceBox();
  EXPECT_EQ(BoxLeft, 25);
  TwoColumnMode = false;
  ThreeColumnMode = true;
  AutoPlaceBox();
  EXPECT_EQ(BoxLeft, -1);
  ThreeColumnMode = false;
}

TEST_F(BoxesTest, MessageAndWaitRestoresTheScreenAndEmptiesTheLines) {
  PlaceCursor(7, 3);
  PutText("under");
  const std::vector<std::string> before = ScreenText();
  MessageLines[1].Assign("Hello there");
  backend.Type('q');
  MessageAndWait(-1, 1);
  EXPECT_EQ(CurrentKey, 'q');  // exactly as read, case kept
  EXPECT_EQ(ScreenText(), before);
  EXPECT_EQ(ScreenDepth, 0);
  EXPECT_TRUE(MessageLines[1].empty());
  EXPECT_EQ(CursorColumn(), 12);  // back where the writing left it
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(BoxesTest, AfterAnExtendedKeyTheScanCodeStaysWaiting) {
  MessageLines[1].Assign("x");
  backend.TypeExtended(59);
  MessageAndWait(-1, 1);
  EXPECT_EQ(CurrentKey, 0);
  EXPECT_TRUE(backend.KeyWaiting());
}

TEST_F(BoxesTest, A76CharacterLineAtColumnZeroDrawsNoProperBoxButStaysOnScreen) {
  MessageLines[1].Assign(std::string(76, 'w'));
  ShowMessage(-1, 1);  // column 38 - 38 = 0
  EXPECT_EQ(BoxLeft, 0);
  // The shadow's region (columns 1..80, rows 12..14) was taken and then
  // cleared again on the box paper, since the box's own region was refused.
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(AttrAt(c, 14), Attr(15, 2)) << c;
  EXPECT_EQ(AttrAt(1, 15), Attr(15, 1));
  EXPECT_EQ(AttrAt(1, 11), Attr(15, 1));
  // Frame pieces placed at column 0 went where the cursor stood: the top
  // frame from the top-left cell where the whole-screen region put it, the
  // left side after it, the bottom frame on from the right side.
  EXPECT_EQ(RowText(1), "\xc9" + std::string(78, '\xcd') + "\xbb");
  EXPECT_EQ(CharAt(1, 2), 0xba);
  EXPECT_EQ(RowText(12), " " + std::string(76, 'w') + " \xba\xc8");
  EXPECT_EQ(RowText(13), std::string(78, '\xcd') + "\xbc ");
}

TEST_F(BoxesTest, A46LineMessageNeverWritesOffTheScreen) {
  for (int i = 1; i <= 46; ++i) MessageLines[i].Assign("line");
  ShowMessage(-1, 1);  // row 11 - 23 = -12: both regions refused
  EXPECT_EQ(BoxTop, -12);
  // The two clears blanked the region in force, on the box paper last.
  EXPECT_EQ(AttrAt(1, 1), Attr(14, 2));
  PopScreen();
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  EXPECT_EQ(AttrAt(1, 1), Attr(15, 1));
}

// Decoded text in a line keeps a byte a cell beside it (its glyph, else
// '?'), so that the line is measured by its cells; what does not fit in
// 76 cells is left off between characters.
TEST_F(BoxesTest, DecodedTextKeepsAByteACellBesideIt) {
  const std::string wide = "\xE6\x97\xA5";  // 日
  std::string wide_39;
  for (int i = 0; i < 39; ++i) wide_39 += wide;
  struct Case {
    const char* what;
    std::string utf8, bytes, kept;
  } cases[] = {
      {"letters without a glyph", "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0", "?????",
       "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0"},
      {"a letter with a glyph", "Caf\xC3\xA9", "Caf\x82", "Caf\xC3\xA9"},
      {"a wide character, two cells", wide + "b", "??b", wide + "b"},
      {"a mark on the letter before it", "e\xCC\x81x", "ex", "e\xCC\x81x"},
      {"a control, shown as '?'", "a\tb", "a?b", "a?b"},
      {"past 76 cells", wide_39, std::string(76, '?'), wide_39.substr(0, 38 * 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMessageText(1, c.utf8);
    EXPECT_EQ(MessageLines[1].view(), c.bytes);
    EXPECT_EQ(MessageUtf8[1], c.kept);
    EXPECT_EQ(TextCells(c.kept), c.bytes.size());
  }
  EmptyMessageLines();
  EXPECT_TRUE(MessageUtf8[1].empty());
}

TEST_F(BoxesTest, DecodedTextIsCutBetweenCharacters) {
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    std::string utf8;
    size_t cells;
    std::string ellipsis, cut;
  } cases[] = {
      {"\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 \xD0\xB8", 7, ellipsis,
       "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 \xD0\xB8"},
      {"\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 \xD0\xB8", 6, ellipsis,
       "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0" + ellipsis},
      // 日本語: a wide character that the ellipsis would cut is left off.
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 4, ellipsis, "\xE6\x97\xA5" + ellipsis},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 5, ellipsis, "\xE6\x97\xA5\xE6\x9C\xAC" + ellipsis},
      {"abcdef", 5, "...", "ab..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutToCells(c.utf8, c.cells, c.ellipsis), c.cut) << c.utf8 << " in " << c.cells;
    EXPECT_LE(TextCells(CutToCells(c.utf8, c.cells, c.ellipsis)), c.cells);
  }
}

// Cells of a line at the cursor: a wide character that either end cuts in
// half leaves a blank in the cell it would have had.
TEST_F(BoxesTest, ALinesCellsAreItsCharactersThatStandWhollyInThem) {
  const std::string line = "a日b";
  struct Case {
    size_t from, count;
    const char* shown;
  } cases[] = {
      {0, 4, "a日b."}, {0, 2, "a ..."}, {2, 2, " b..."}, {1, 2, "日..."}, {3, 5, "b...."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " + " << c.count);
    ClearFullScreen();
    PlaceCursor(1, 1);
    PutLineCells("a??b", line, c.from, c.count);
    PutText(".....");
    EXPECT_EQ(ShownRow(1, 1, 5), c.shown);
  }
}

// A box of decoded lines is as wide as their cells, each centred by them
// and drawn in its own characters.
TEST_F(BoxesTest, ABoxOfDecodedLinesIsMeasuredAndCentredByTheirCells) {
  SetMessageText(1, "\xE6\x97\xA5\xE6\x9C\xAC");                                                    // 日本, 4 cells
  SetMessageText(2, "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 \xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80");  // 11
  MessageLines[3].Assign("abc");
  CenterMessages = true;
  ShowMessage(-1, 1);
  EXPECT_EQ(MessageWidth, 11);
  EXPECT_EQ(BoxLeft, 33);
  EXPECT_EQ(BoxTop, 10);
  EXPECT_EQ(ShownRow(10, 33, 47), "╔═════════════╗");
  EXPECT_EQ(ShownRow(11, 33, 47), "║    日本     ║");
  EXPECT_EQ(ShownRow(12, 33, 47), "║ Война и мир ║");
  EXPECT_EQ(ShownRow(13, 33, 47), "║     abc     ║");
  EXPECT_EQ(ShownRow(14, 33, 47), "╚═════════════╝");
  // Popped, the box takes its decoded lines with it.
  PopScreen();
  EXPECT_TRUE(MessageUtf8[1].empty());
  EXPECT_EQ(ShownRow(11, 33, 47), std::string(15, ' '));
}

}  // namespace
}  // namespace quire::testing
