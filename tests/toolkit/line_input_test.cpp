// The line editor and the input box.
#include "toolkit/line_input.h"

#include "test_support.h"
#include "toolkit/boxes.h"
#include "toolkit/screen_stack.h"

namespace quire::testing {
namespace {

class LineInputTest : public ConsoleTest {};

TEST_F(LineInputTest, EditingCases) {
  struct Case {
    std::vector<uint8_t> keys;
    int maximum;
    std::string text;
    uint8_t end;
  } cases[] = {
      {{13}, 10, "", 13},
      {{'a', 'b', 'c', 27}, 10, "abc", 27},  // Esc keeps what was typed
      {{'a', 'b', 8, 'c', 13}, 10, "ac", 13},
      {{8, 8, 'x', 13}, 10, "x", 13},        // backspace on an empty field
      {{'a', 'b', 'c', 'd', 13}, 3, "abc", 13},
      {{126, 127, 128, 129, 200, 1, 13}, 10, "~\x7f\x80", 13},  // 32..128 are characters
      {{'q', NavAccept}, 10, "q", 13},
      {{'q', NavLeft, NavUp, NavCancel}, 10, "q", 27},
      {{0, 13}, 10, "", 13},  // an extended key's 0 does nothing
  };
  for (const Case& c : cases) {
    for (uint8_t k : c.keys) backend.Type(k);
    ClearRegion();
    const BoundedString<255> text = EditLine(5, 3, c.maximum);
    EXPECT_EQ(text.str(), c.text);
    EXPECT_EQ(CurrentKey, c.end);
    EXPECT_EQ(RowText(3, 5, 4 + c.maximum), (c.text + std::string(10, ' ')).substr(0, c.maximum));
  }
}

TEST_F(LineInputTest, TheCursorStandsWhereTheNextCharacterGoes) {
  backend.record_frames(true);
  backend.Type("ab");
  backend.Type(13);
  EditLine(5, 3, 2);
  EXPECT_EQ(CursorColumn(), 7);  // after a full field: just after the last character
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(LineInputTest, BackspaceWipesTheWholeField) {
  backend.Type("abc");
  backend.Type(8);
  backend.Type(13);
  SetInk(4);
  EditLine(1, 1, 6);
  EXPECT_EQ(RowText(1, 1, 7), "ab     ");
  EXPECT_EQ(AttrAt(6, 1), Attr(4, 1));  // written in the colours in force
}

TEST_F(LineInputTest, SearchQuestionBoxGeometry) {
  backend.record_frames(true);
  MessageLines[1].Assign("          What are you looking for?          ");
  backend.Type("the");
  backend.Type(13);
  InputBox(-1, 1);
  EXPECT_EQ(InputText, "the");
  EXPECT_EQ(ScreenDepth, 0);
  EXPECT_TRUE(MessageLines[2].empty());
  // While typing: frame columns 16 to 64, rows 10 to 13; field at 18 on row 12.
  const auto& frame = backend.frames_at_keys().back();
  EXPECT_EQ(FrameRow(frame, 10, 16, 16), "\xc9");
  EXPECT_EQ(FrameRow(frame, 10, 64, 64), "\xbb");
  EXPECT_EQ(FrameRow(frame, 13, 16, 16), "\xc8");
  EXPECT_EQ(FrameRow(frame, 11, 18, 62), "          What are you looking for?          ");
  EXPECT_EQ(FrameRow(frame, 12, 17, 22), " the  ");
  EXPECT_EQ(FrameAttr(frame, 18, 12), Attr(15, 2));
  // Afterwards the screen beneath is back.
  EXPECT_EQ(RowText(12), std::string(80, ' '));
}

TEST_F(LineInputTest, AnEmptyQuestionGivesAOneCharacterField) {
  backend.Type("xy");
  backend.Type(13);
  backend.record_frames(true);
  InputBox(-1, 1);
  EXPECT_EQ(InputText, "x");
}

}  // namespace
}  // namespace quire::testing
