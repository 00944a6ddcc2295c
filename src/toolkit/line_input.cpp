#include "toolkit/line_input.h"

#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/screen_stack.h"
#include "toolkit/state.h"

namespace quire {

namespace {

// The characters a typed key may add to the text.
bool IsTextCode(KeyCode code) { return code >= 32 && code <= 128; }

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
    PlaceCursor(column + static_cast<int>(text.length()), row);
    CurrentKey = ReadInput();
    if (CurrentKey == NavAccept) CurrentKey = KeyEnter;
    if (CurrentKey == NavCancel) CurrentKey = KeyEsc;
    if (IsTextCode(CurrentKey) && static_cast<int>(text.length()) < maximum) {
      text.Append(static_cast<char>(CurrentKey));
    }
    // A paste, announced as an extended key: its characters go in as typed
    // ones would, as far as the field has room; line ends and other
    // controls in it do nothing. (The next read drops its scan code.)
    std::string pasted;
    if (CurrentKey == 0 && TakePaste(&pasted)) {
      for (const char c : pasted) {
        if (IsTextCode(static_cast<KeyCode>(c)) && static_cast<int>(text.length()) < maximum) text.Append(c);
      }
    }
    if (CurrentKey == KeyBackspace) {
      PlaceCursor(column, row);
      for (int i = 0; i < maximum; ++i) PutChar(' ');
      text.DropLast();
    }
    PlaceCursor(column, row);
    PutText(text);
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
