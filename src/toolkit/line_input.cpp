#include "toolkit/line_input.h"

#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "text/cp437.h"
#include "text/text_units.h"
#include "text/utf8_decode.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/screen_stack.h"
#include "toolkit/state.h"

namespace quire {

namespace {

// The units of the field's text as the screen shows them: a tab is a
// control like any other.
constexpr TextLayout FieldLayout{.tab_stop = 0};

// The key codes a typed key may add to the text: code page 437 bytes.
bool IsTextCode(KeyCode code) { return code >= 32 && code <= 128; }

// Whether a unit of typed or pasted text goes into the field: any
// character (DEL's glyph among them), never another control or a byte
// that is not UTF-8.
bool IsFieldUnit(const TextUnit& unit) {
  if (unit.kind == UnitKind::NotUtf8) return false;
  return unit.kind != UnitKind::Control || unit.base == 0x7F;
}

// Cells the text takes: a unit a cell, a wide one two, marks none.
int FieldCells(std::string_view text) {
  int cells = 0;
  while (!text.empty()) {
    const TextUnit unit = UnitAt(text, cells, FieldLayout);
    cells += unit.width;
    text.remove_prefix(unit.length);
  }
  return cells;
}

// Where the text's last unit (a character with its marks) starts.
size_t LastUnitStart(std::string_view text) {
  size_t at = 0, last = 0;
  while (at < text.size()) {
    last = at;
    at += UnitAt(text.substr(at), 0, FieldLayout).length;
  }
  return last;
}

// Adds UTF-8 text unit by unit, each as far as the field's `maximum` cells
// and the store have room; marks go on the character before them.
void AddText(BoundedString<255>& text, std::string_view added, int maximum) {
  while (!added.empty()) {
    const TextUnit unit = UnitAt(added, 0, FieldLayout);
    const std::string_view bytes = added.substr(0, unit.length);
    added.remove_prefix(unit.length);
    if (!IsFieldUnit(unit) || (unit.kind == UnitKind::Marks && text.empty())) continue;
    if (text.length() + bytes.size() > text.capacity()) return;
    const std::string joined = text.str() + std::string(bytes);
    if (FieldCells(joined) > maximum) return;
    text.Assign(joined);
  }
}

// A typed key's character in UTF-8: its code page 437 glyph.
std::string KeyText(KeyCode code) {
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  unsigned char bytes[4];
  return std::string(reinterpret_cast<const char*>(bytes), EncodeUtf8(Cp437ToUnicode(code), bytes));
}

// Pastes reach the editor only while it edits.
struct PasteWindow {
  PasteWindow() { AcceptPaste(true); }
  ~PasteWindow() { AcceptPaste(false); }
  PasteWindow(const PasteWindow&) = delete;
  PasteWindow& operator=(const PasteWindow&) = delete;
};

}  // namespace

BoundedString<255> EditLine(int column, int row, int maximum) {
  BoundedString<255> text;
  const PasteWindow pastes;
  CurrentKey = 0;
  while (CurrentKey != KeyEnter && CurrentKey != KeyEsc) {
    PlaceCursor(column + FieldCells(text), row);
    CurrentKey = ReadInput();
    if (CurrentKey == NavAccept) CurrentKey = KeyEnter;
    if (CurrentKey == NavCancel) CurrentKey = KeyEsc;
    if (IsTextCode(CurrentKey)) AddText(text, KeyText(CurrentKey), maximum);
    // A paste, announced as an extended key: its characters go in as typed
    // ones would, as far as the field has room; line ends and other
    // controls in it do nothing. (The next read drops its scan code.)
    std::string pasted;
    if (CurrentKey == 0 && TakePaste(&pasted)) AddText(text, pasted, maximum);
    if (CurrentKey == KeyBackspace) {
      PlaceCursor(column, row);
      for (int i = 0; i < maximum; ++i) PutChar(' ');
      text.Truncate(LastUnitStart(text));
    }
    PlaceCursor(column, row);
    PutUtf8(text);
  }
  return text;
}

void InputBox(int column, int row) {
  MeasureMessage();
  // A question of all 46 lines leaves no line for the field; the field then
  // takes the last line rather than one past the store.
  if (MessageCount < MessageLineCount) ++MessageCount;
  MessageLines[MessageCount].Assign(" ");
  ShowMessage(column, row);
  SetInk(BoxInk);
  SetPaper(BoxPaper);
  const BoundedString<255> answer = EditLine(BoxLeft + 2, BoxTop + MessageCount, MessageWidth);
  InputText.Assign(answer);
  PopScreen();
}

}  // namespace quire
