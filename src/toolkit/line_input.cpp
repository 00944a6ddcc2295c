#include "toolkit/line_input.h"

#include "console/screen.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/screen_stack.h"
#include "toolkit/state.h"

namespace quire {

BoundedString<255> EditLine(int column, int row, int maximum) {
  BoundedString<255> text;
  CurrentKey = 0;
  while (CurrentKey != KeyEnter && CurrentKey != KeyEsc) {
    PlaceCursor(column + static_cast<int>(text.length()), row);
    CurrentKey = ReadInput();
    if (CurrentKey == NavAccept) CurrentKey = KeyEnter;
    if (CurrentKey == NavCancel) CurrentKey = KeyEsc;
    if (CurrentKey >= 32 && CurrentKey <= 128 && static_cast<int>(text.length()) < maximum) {
      text.Append(static_cast<char>(CurrentKey));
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
