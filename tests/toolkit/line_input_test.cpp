// The line editor and the input box.
#include "toolkit/line_input.h"

#include "test_support.h"
#include "text/text_units.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/screen_stack.h"

namespace quire::testing {
namespace {

// Cells a text takes on the screen.
int FieldCellsOf(const std::string& text) {
  int cells = 0;
  for (size_t at = 0; at < text.size();) {
    const TextUnit unit = UnitAt(std::string_view(text).substr(at), cells, TextLayout{.tab_stop = 0});
    cells += unit.width;
    at += unit.length;
  }
  return cells;
}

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
    std::string shown = text;  // the cell bytes, where they are not the text
  } cases[] = {
      {{13}, 10, "", 13},
      {{'a', 'b', 'c', 27}, 10, "abc", 27},  // Esc keeps what was typed
      {{'a', 'b', 8, 'c', 13}, 10, "ac", 13},
      {{8, 8, 'x', 13}, 10, "x", 13},  // backspace on an empty field
      {{'a', 'b', 'c', 'd', 13}, 3, "abc", 13},
      // 32..128 are characters, the text holding 128's glyph in UTF-8.
      {{126, 127, 128, 129, 200, 1, 13}, 10, "~\x7f\xc3\x87", 13, "~\x7f\x80"},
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
    EXPECT_EQ(RowText(3, 5, 4 + c.maximum), (c.shown + std::string(10, ' ')).substr(0, c.maximum));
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
    std::string shown = text;  // the cell bytes, where they are not the text
  } cases[] = {
      {"", "harbour light", 45, "harbour light"},
      {"the ", "keeper\r\x1b\x08\t's log", 45, "the keeper's log"},
      {"", std::string(100, 'w'), 45, std::string(45, 'w')},
      {"abc", "defgh", 5, "abcde"},
      // Pastes are UTF-8: bytes that are not are left out.
      {"", "~\x7f\xc3\x87\xc3\xbc\x80\xff", 10, "~\x7f\xc3\x87\xc3\xbc", "~\x7f\x80\x81"},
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
    EXPECT_EQ(RowText(3, 5, 4 + c.maximum), Padded(c.shown, static_cast<size_t>(c.maximum)));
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

// Characters of every script come to the editor as pastes (the terminal
// sends what an input method commits, or a character beyond ASCII, that
// way); each takes a cell, a wide one two, and marks go on the cell of the
// character before them.
TEST_F(LineInputTest, CharactersOfEveryScriptCellByCell) {
  const std::string cyrillic = "\xd0\xb2\xd0\xbe\xd0\xb9\xd0\xbd\xd0\xb0";  // война
  const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";      // 日本語
  const std::string e_acute = "e\xcc\x81";                                  // e and a combining acute
  struct Case {
    const char* what;
    std::vector<std::string> typed;  // pastes and single keys, in order
    std::string text;
    // The field's cells: what each shows, a wide character's right half
    // as "|".
    std::vector<std::string> cells;
  } cases[] = {
      {"Cyrillic", {cyrillic}, cyrillic, {"\xd0\xb2", "\xd0\xbe", "\xd0\xb9", "\xd0\xbd", "\xd0\xb0", " "}},
      {"wide characters", {japanese}, japanese, {"\xe6\x97\xa5", "|", "\xe6\x9c\xac", "|", "\xe8\xaa\x9e", "|", " "}},
      {"a mark on its letter", {"caf", e_acute}, "caf" + e_acute, {"c", "a", "f", e_acute, " "}},
      {"a mark typed apart", {"cafe", "\xcc\x81", "!"}, "caf" + e_acute + "!", {"c", "a", "f", e_acute, "!", " "}},
      {"a mark with nothing to stand on", {"\xcc\x81", "a"}, "a", {"a", " "}},
      {"Greek and ASCII", {"\xce\xa3\xce\x9f", "x"}, "\xce\xa3\xce\x9fx", {"\xce\xa3", "\xce\x9f", "x", " "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& t : c.typed) {
      if (t.size() == 1) {
        backend.Type(static_cast<KeyCode>(t[0]));
      } else {
        backend.Paste(t);
      }
    }
    backend.Type(13);
    ClearRegion();
    const BoundedString<255> text = EditLine(5, 3, 10);
    EXPECT_EQ(text.str(), c.text);
    for (size_t i = 0; i < c.cells.size(); ++i) {
      const int column = 5 + static_cast<int>(i);
      const uint32_t cell = CellText[(3 - 1) * ScreenWidth() + column - 1];
      if (c.cells[i] == "|") {
        EXPECT_EQ(cell, WideTail) << "column " << column;
      } else {
        EXPECT_EQ(ShownRow(3, column, column), c.cells[i]) << "column " << column;
      }
    }
    // The cursor waited just after the last cell taken.
    EXPECT_EQ(CursorColumn(), 5 + static_cast<int>(c.cells.size()) - 1);
  }
}

TEST_F(LineInputTest, BackspaceTakesAWholeCharacterWithItsMarks) {
  struct Case {
    const char* what;
    std::string pasted;
    int backspaces;
    std::string text;
  } cases[] = {
      {"a wide character", "ab\xe6\x97\xa5", 1, "ab"},
      {"a letter and its combining mark", "cafe\xcc\x81", 1, "caf"},
      {"two marks on one letter", "xa\xcc\x81\xcc\xa3", 1, "x"},
      {"Cyrillic, one letter a key", "\xd0\xbc\xd0\xb8\xd1\x80", 2, "\xd0\xbc"},
      {"more than there is", "\xe6\x97\xa5", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend.Paste(c.pasted);
    for (int i = 0; i < c.backspaces; ++i) backend.Type(8);
    backend.Type(13);
    ClearRegion();
    const BoundedString<255> text = EditLine(1, 1, 8);
    EXPECT_EQ(text.str(), c.text);
    // What is left is all the row shows: no half of a wide character, no
    // mark, blanks after it.
    EXPECT_EQ(ShownRow(1, 1, 8), c.text + std::string(8 - static_cast<size_t>(FieldCellsOf(c.text)), ' '));
    for (int column = 1 + FieldCellsOf(c.text); column <= 8; ++column) {
      EXPECT_EQ(CellText[column - 1], 0u) << "column " << column;
    }
  }
}

// The field holds as many characters as it has cells: 45 letters of any
// script in the search box, 22 wide ones and one narrow after them.
TEST_F(LineInputTest, TheFieldsLengthCountsCharactersNotBytes) {
  std::string ya;
  for (int i = 0; i < 50; ++i) ya += "\xd1\x8f";  // я
  std::string ri;
  for (int i = 0; i < 30; ++i) ri += "\xe6\x97\xa5";  // 日
  struct Case {
    const char* what;
    std::vector<std::string> pastes;
    std::string text;
  } cases[] = {
      {"Cyrillic", {ya}, ya.substr(0, 90)},
      {"typed on past the end", {ya.substr(0, 88), ya}, ya.substr(0, 90)},
      {"wide characters", {ri}, ri.substr(0, 66)},
      {"a narrow one after 22 wide", {ri.substr(0, 66), "xy"}, ri.substr(0, 66) + "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& p : c.pastes) backend.Paste(p);
    backend.Type(13);
    ClearRegion();
    const BoundedString<255> text = EditLine(18, 12, 45);
    EXPECT_EQ(text.str(), c.text);
    EXPECT_EQ(ShownRow(12, 18, 62), c.text + std::string(45 - static_cast<size_t>(FieldCellsOf(c.text)), ' '));
    EXPECT_EQ(CharAt(63, 12), ' ');  // nothing past the field
    EXPECT_EQ(CellText[11 * ScreenWidth() + 62], 0u);
  }
}

// The search box's answer in UTF-8, all 45 characters of it.
TEST_F(LineInputTest, TheBoxGivesTheAnswerInUtf8) {
  std::string ya;
  for (int i = 0; i < 45; ++i) ya += "\xd1\x8f";
  const std::string sophia = "\xce\xa3\xce\x9f\xce\xa6\xce\x8a\xce\x91";  // ΣΟΦΊΑ
  struct Case {
    std::string pasted;
    int backspaces;
    std::string answer;
  } cases[] = {
      {sophia + "\xd1\x8f", 1, sophia},
      {ya + "\xd1\x8f\xd1\x8f", 0, ya},
  };
  for (const Case& c : cases) {
    MessageLines[1].Assign("          What are you looking for?          ");
    backend.Paste(c.pasted);
    for (int i = 0; i < c.backspaces; ++i) backend.Type(8);
    backend.Type(13);
    InputBox(-1, 1);
    EXPECT_EQ(InputText.view(), c.answer);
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
