// The line editor and the input box.
#include "toolkit/line_input.h"

#include "test_support.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/screen_stack.h"

namespace quire::testing {
namespace {

std::string Padded(const std::string& text, size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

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
      {{8, 8, 'x', 13}, 10, "x", 13},  // backspace on an empty field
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

// Pasted text goes into the field as typed characters would, as far as it
// has room; its line ends and other controls do nothing, and the edit goes
// on after it.
TEST_F(LineInputTest, APasteFillsTheFieldUpToItsLength) {
  struct Case {
    std::string typed_before;
    std::string pasted;
    int maximum;
    std::string text;
  } cases[] = {
      {"", "harbour light", 45, "harbour light"},
      {"the ", "keeper\r\x1b\x08\t's log", 45, "the keeper's log"},
      {"", std::string(100, 'w'), 45, std::string(45, 'w')},
      {"abc", "defgh", 5, "abcde"},
      {"", "~\x7f\x80\x81", 10, "~\x7f\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    backend.Type(c.typed_before);
    backend.Paste(c.pasted);
    backend.Type(13);
    ClearRegion();
    const BoundedString<255> text = EditLine(5, 3, c.maximum);
    EXPECT_EQ(text.str(), c.text);
    EXPECT_EQ(CurrentKey, 13);
    EXPECT_EQ(RowText(3, 5, 4 + c.maximum), Padded(c.text, static_cast<size_t>(c.maximum)));
    EXPECT_TRUE(backend.script_empty());
  }
  // Outside the editor a paste does nothing: a box waiting for a key
  // waits on, and the editor that opens later finds no old paste.
  backend.Paste("ignored");
  backend.Type('k');
  WaitKey();
  EXPECT_EQ(InputText.str(), "k");
  backend.Type(13);
  EXPECT_EQ(EditLine(5, 3, 45).str(), "");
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
