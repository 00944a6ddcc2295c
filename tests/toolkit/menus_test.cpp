// Menus in one, two and three columns: layout, the bar, and moving it.
#include "toolkit/menus.h"

#include "test_support.h"
#include "toolkit/boxes.h"
#include "toolkit/screen_stack.h"

namespace quire::testing {
namespace {

class MenusTest : public ConsoleTest {
 protected:
  // Entries "e1", "e2", ... padded to `width` characters.
  void FillEntries(int count, int width) {
    for (int i = 1; i <= count; ++i) {
      std::string s = "e" + std::to_string(i);
      s.resize(static_cast<size_t>(width), '.');
      MessageLines[i].Assign(s);
    }
  }
  // Runs a menu form over `count` entries starting on `start`, feeding one
  // key (0 + scan code for arrows) and Esc; returns the choice after the key.
  int16_t After(int columns, int count, int16_t start, uint8_t scan) {
    FillEntries(count, 3);
    MenuChoice = start;
    backend.TypeExtended(scan);
    backend.Type(27);
    if (columns == 1) MenuOneColumn(5, 2);
    if (columns == 2) MenuTwoColumns(5, 2);
    if (columns == 3) MenuThreeColumns(5, 2);
    EXPECT_EQ(CurrentKey, 27);
    return MenuChoice;
  }
};

constexpr uint8_t Up = 72, Down = 80, Left = 75, Right = 77;

TEST_F(MenusTest, MovingTheBar) {
  struct Case {
    int columns, count;
    int16_t start;
    uint8_t scan;
    int16_t expected;
  } cases[] = {
      {1, 1, 1, Down, 1},  {1, 1, 1, Up, 1},       {1, 5, 5, Down, 1},     {1, 5, 1, Up, 5},    {1, 5, 3, Right, 3},
      {1, 5, 0, Down, 2},  {1, 5, 9, Up, 5},  // start outside: entry 1
      {3, 1, 1, Right, 2}, {3, 1, 2, Right, 3},    {3, 1, 3, Left, 2},     {3, 1, 2, Left, 1},  {3, 1, 3, Down, 1},
      {2, 15, 8, Down, 9}, {2, 15, 1, Up, 16},     {2, 15, 8, Right, 16},  {2, 15, 9, Left, 1}, {2, 15, 9, Right, 9},
      {2, 15, 1, Left, 1}, {3, 28, 15, Right, 25}, {3, 28, 25, Right, 25}, {3, 28, 5, Left, 5}, {3, 28, 25, Left, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(After(c.columns, c.count, c.start, c.scan), c.expected)
        << c.columns << " columns, " << c.count << " entries, from " << c.start << " scan " << int(c.scan);
  }
}

TEST_F(MenusTest, TwoColumnGeometryAndBar) {
  backend.record_frames(true);
  FillEntries(15, 10);
  MenuChoice = 1;
  backend.TypeExtended(Right);
  backend.Type(13);
  MenuTwoColumns(27, 9);
  EXPECT_EQ(MenuChoice, 9);
  EXPECT_EQ(CurrentKey, 13);
  EXPECT_FALSE(TwoColumnMode);

  const auto& first = backend.frames_at_keys().front();
  EXPECT_EQ(FrameRow(first, 9, 27, 27), "\xc9");
  EXPECT_EQ(FrameRow(first, 9, 53, 53), "\xbb");
  EXPECT_EQ(FrameRow(first, 18, 27, 27), "\xc8");
  EXPECT_EQ(FrameRow(first, 9, 40, 40), "\xd1");
  for (int r = 10; r <= 17; ++r) EXPECT_EQ(FrameRow(first, r, 40, 40), "\xb3") << r;
  EXPECT_EQ(FrameRow(first, 18, 40, 40), "\xcf");
  EXPECT_EQ(FrameAttr(first, 40, 12), Attr(14, 2));
  EXPECT_EQ(FrameRow(first, 10, 28, 53), " e1........ \xb3 e9........ \xba");
  EXPECT_EQ(FrameRow(first, 17, 28, 53), " e8........ \xb3            \xba");  // the filler entry
  // The bar: columns 28 to 39 in the left column, black on light grey.
  for (int c = 27; c <= 41; ++c) {
    EXPECT_EQ(FrameAttr(first, c, 10), (c >= 28 && c <= 39) ? Attr(0, 7) : c == 41 ? Attr(15, 2) : Attr(14, 2)) << c;
  }
  const auto& second = backend.frames_at_keys()[2];  // after the 0 and the scan code
  for (int c = 40; c <= 53; ++c) {
    EXPECT_EQ(FrameAttr(second, c, 10), (c >= 41 && c <= 52) ? Attr(0, 7) : Attr(14, 2)) << c;
  }
  EXPECT_EQ(FrameAttr(second, 28, 10), Attr(15, 2));
  // The menu took itself away.
  EXPECT_EQ(RowText(10), std::string(80, ' '));
  EXPECT_EQ(ScreenDepth, 0);
  EXPECT_TRUE(MessageLines[1].empty());
}

TEST_F(MenusTest, ThreeColumnLayoutPlacesEntriesAndDividers) {
  FillEntries(7, 2);  // two fillers make 9, three rows a column
  backend.record_frames(true);
  backend.Type(27);
  MenuThreeColumns(10, 5);
  const auto& f = backend.frames_at_keys().front();
  // Frame at 10 and 10 + 3*2 + 9 = 25; dividers at 15 and 20.
  EXPECT_EQ(FrameRow(f, 5, 10, 25), "\xc9\xcd\xcd\xcd\xcd\xd1\xcd\xcd\xcd\xcd\xd1\xcd\xcd\xcd\xcd\xbb");
  EXPECT_EQ(FrameRow(f, 6, 10, 25), "\xba e1 \xb3 e4 \xb3 e7 \xba");
  EXPECT_EQ(FrameRow(f, 8, 10, 25), "\xba e3 \xb3 e6 \xb3    \xba");
  EXPECT_EQ(FrameRow(f, 9, 10, 25), "\xc8\xcd\xcd\xcd\xcd\xcf\xcd\xcd\xcd\xcd\xcf\xcd\xcd\xcd\xcd\xbc");
}

TEST_F(MenusTest, OtherKeysEndTheMenuUpperCasedAndClicksFollowTheRules) {
  FillEntries(3, 2);
  backend.Type('x');
  MenuOneColumn(5, 5);
  EXPECT_EQ(CurrentKey, 'X');

  FillEntries(3, 2);
  backend.TypeExtended(59);  // F1 ends with 59, the same code as ';'
  MenuOneColumn(5, 5);
  EXPECT_EQ(CurrentKey, 59);

  // Pointer right/left in one column do not click; every other input does.
  backend.set_mouse_present(true);
  FillEntries(3, 2);
  speaker.tones.clear();
  backend.MoveMouse(20, 0);
  backend.MoveMouse(-40, 0);  // the re-centred pointer moved left
  backend.MoveMouse(20, 20);  // down
  backend.SetButtons(1);
  MenuOneColumn(5, 5);
  EXPECT_EQ(CurrentKey, 13);
  EXPECT_EQ(MenuChoice, 2);
  EXPECT_EQ(speaker.tones.size(), 2u);  // the move down and the button
}

// Decoded entries in their own characters: the bar over a wide entry's
// cells and the blanks after them, the entry whole again when it moves on;
// columns of entries laid out by their cells.
TEST_F(MenusTest, DecodedEntriesAreLaidOutAndBarredByTheirCells) {
  backend.record_frames(true);
  SetMessageText(1, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");  // 日本語
  MessageLines[2].Assign("abc");
  SetMessageText(3, "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0");  // Война
  MenuChoice = 1;
  backend.TypeExtended(Down);
  EXPECT_THROW(MenuOneColumn(5, 2), ScriptExhausted);
  EXPECT_EQ(ShownRow(3, 5, 14), "║ 日本語 ║");
  EXPECT_EQ(ShownRow(4, 5, 14), "║ abc    ║");
  EXPECT_EQ(ShownRow(5, 5, 14), "║ Война  ║");
  for (int column = 6; column <= 13; ++column) {
    EXPECT_EQ(FrameAttr(backend.frames_at_keys().front(), column, 3), Attr(0, 7)) << column;
    EXPECT_EQ(AttrAt(column, 3), Attr(15, 2)) << column;
    EXPECT_EQ(AttrAt(column, 4), Attr(0, 7)) << column;
  }
  while (ScreenDepth > 0) PopScreen();

  const char* entries[] = {
      "\xE6\x97\xA5\xE6\x9C\xAC", "b", "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0", "d", "e", "\xE8\xAA\x9E"};
  for (int i = 1; i <= 6; ++i) SetMessageText(i, entries[i - 1]);
  EXPECT_THROW(MenuThreeColumns(5, 2), ScriptExhausted);
  EXPECT_EQ(ShownRow(3, 5, 29), "║ 日本  │ Война │ e     ║");
  EXPECT_EQ(ShownRow(4, 5, 29), "║ b     │ d     │ 語    ║");
}

}  // namespace
}  // namespace quire::testing
