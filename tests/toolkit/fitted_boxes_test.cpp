// Boxes on screens smaller than 80 x 25: lines wrapped to the screen, a
// box kept where it fits and centred where it would run off, lines cut
// with an ellipsis; the 80 x 25 screen's boxes as they always were.
#include "toolkit/fitted_boxes.h"

#include <string>
#include <vector>

#include "test_support.h"
#include "toolkit/boxes.h"
#include "toolkit/line_input.h"
#include "toolkit/screen_stack.h"

namespace quire::testing {
namespace {

class FittedBoxesTest : public ConsoleTest {};

TEST_F(FittedBoxesTest, LinesWrapToTheScreenAndTheBoxStaysOnIt) {
  struct Case {
    const char* what;
    int columns, rows;
    std::vector<std::string> lines;
    bool centred;
    int column, row;  // asked for
    std::vector<std::string> shown;
    int width, left, top;
  } cases[] = {
      {"after the last blank that fits; a word longer than a line cut across lines",
       40,
       12,
       {"A word longer than the box: ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKL"},
       false,
       -1,
       -1,
       {"A word longer than the box:", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHI", "JKL"},
       35,
       1,
       4},
      {"the blanks that placed a line too wide left off",
       40,
       12,
       {"          What are you looking for?                 ", " "},
       false,
       -1,
       1,
       {"What are you looking for?", " "},
       35,
       1,
       4},
      {"centred lines centred again on the screen's width",
       40,
       12,
       {"Short", "a line of words that is wider than thirty-five cells"},
       true,
       1,
       -1,
       {std::string(15, ' ') + "Short" + std::string(15, ' '), "a line of words that is wider than ",
        std::string(9, ' ') + "thirty-five cells" + std::string(9, ' ')},
       35,
       1,
       4},
      {"a box that fits stays where it was asked for", 60, 20, {"abc"}, false, 5, 3, {"abc"}, 3, 5, 3},
      {"one that would run off is centred", 60, 20, {"abc"}, false, 58, 3, {"abc"}, 3, 27, 9},
      {"rows beyond the screen's left off",
       40,
       12,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
       false,
       -1,
       -1,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
       1,
       18,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (ScreenDepth > 0) PopScreen();
    SetScreenSize(c.columns, c.rows);
    CenterMessages = c.centred;
    for (size_t i = 0; i < c.lines.size(); ++i) MessageLines[i + 1].Assign(c.lines[i]);
    ShowMessage(c.column, c.row);
    EXPECT_EQ(BoxLeft, c.left);
    EXPECT_EQ(BoxTop, c.top);
    ASSERT_EQ(MessageCount, static_cast<int>(c.shown.size()));
    EXPECT_EQ(MessageWidth, c.width);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      std::string want = c.shown[i];
      want.resize(static_cast<size_t>(MessageWidth), ' ');
      EXPECT_EQ(MessageLines[i + 1].view(), c.shown[i]);
      EXPECT_EQ(ShownRow(c.top + 1 + static_cast<int>(i), c.left, c.left + MessageWidth + 3), "║ " + want + " ║");
    }
    // The frame's right edge and the shadow on the screen.
    EXPECT_LE(BoxLeft + MessageWidth + 4, c.columns);
    EXPECT_LE(BoxTop + MessageCount + 2, c.rows);
    EXPECT_EQ(AttrAt(BoxLeft + MessageWidth + 4, BoxTop + 1), Attr(15, 0));
  }
}

TEST_F(FittedBoxesTest, TheInputBoxFieldTakesTheWrappedBoxsWidth) {
  SetScreenSize(40, 12);
  MessageLines[1].Assign("Type here the name that this page is to be marked with:");
  backend.Type("ab");
  backend.Type(13);
  InputBox(-1, 1);
  EXPECT_EQ(InputText.view(), "ab");
  EXPECT_EQ(ScreenDepth, 0);
  // The box as it stood: two wrapped lines and the field, 35 cells wide.
  EXPECT_EQ(MessageWidth, 35);
  EXPECT_EQ(MessageCount, 3);
  EXPECT_EQ(BoxLeft, 1);
}

TEST_F(FittedBoxesTest, LinesAreCutWithAnEllipsisWhereTheyWouldRunOver) {
  struct Case {
    const char* text;
    int width;
    const char* shown;
  } cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdef", 7, "abcdef "},
      {"abcdefg", 6, "abcde…"},
      {"ab", 1, "…"},
  };
  SetScreenSize(40, 12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ClearFullScreen();
    PlaceCursor(3, 2);
    PutCut(c.text, c.width);
    EXPECT_EQ(ShownRow(2, 3, 2 + c.width), c.shown);
  }
  // The ellipsis is the cell's own character.
  EXPECT_EQ(CellText[40 + 2], 0x2026u);
}

// Decoded lines wrap and are cut by their cells: at the last blank that
// fits, a line without one between two characters.
TEST_F(FittedBoxesTest, DecodedLinesWrapAndAreCutByTheirCells) {
  SetScreenSize(40, 12);
  const std::string russian = "Война и мир, роман в четырёх томах и многих главах";
  std::string japanese;
  for (int i = 0; i < 20; ++i) japanese += "語";
  SetMessageText(1, russian);
  SetMessageText(2, japanese);
  ShowMessage(-1, -1);
  EXPECT_EQ(MessageWidth, 35);
  ASSERT_EQ(MessageCount, 4);
  EXPECT_EQ(BoxLeft, 1);
  EXPECT_EQ(BoxTop, 3);
  const std::vector<std::string> rows = {"Война и мир, роман в четырёх томах", "и многих главах",
                                         japanese.substr(0, 17 * 3), japanese.substr(17 * 3)};
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto row = static_cast<int>(i) + 1;
    EXPECT_EQ(MessageUtf8[row], rows[i]);
    EXPECT_EQ(ShownRow(BoxTop + row, 1, 39), "║ " + rows[i] + std::string(35 - TextCells(rows[i]), ' ') + " ║");
  }
  PopScreen();

  struct Case {
    std::string utf8;
    int width;
    std::string shown;
  } cases[] = {
      {"Война и мир", 6, "Война…"},
      {"日本語", 6, "日本語"},
      {"日本語", 5, "日本…"},
      {"日本語", 4, "日 …"},  // the ellipsis in the last cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8 + " in " + std::to_string(c.width));
    ClearFullScreen();
    SetMessageText(1, c.utf8);
    PlaceCursor(3, 2);
    PutFitted(MessageLines[1].view(), c.width, MessageUtf8[1]);
    EXPECT_EQ(ShownRow(2, 3, 2 + c.width), c.shown);
  }
}

TEST_F(FittedBoxesTest, The80x25ScreensBoxesAreAsTheyWere) {
  // A line of 76 places the box at column 0, as ever: nothing wraps.
  const std::string line(76, 'x');
  MessageLines[1].Assign(line);
  ShowMessage(-1, -1);
  EXPECT_EQ(MessageCount, 1);
  EXPECT_EQ(MessageWidth, 76);
  EXPECT_EQ(BoxLeft, 0);
  EXPECT_EQ(BoxTop, 11);
  EXPECT_EQ(MessageLines[1].view(), line);
}

}  // namespace
}  // namespace quire::testing
