#include "viewer/search.h"

#include <algorithm>
#include <string_view>

#include "console/keyboard.h"
#include "console/screen.h"
#include "toolkit/boxes.h"
#include "toolkit/input.h"
#include "toolkit/line_input.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/line_window.h"
#include "viewer/status_row.h"
#include "viewer/walks.h"

namespace quire {

namespace {

constexpr std::string_view Question = "          What are you looking for?          ";
constexpr std::string_view NothingFound =
    "     Nothing found.                               Press any key to continue.";
constexpr int HitContextAbove = 10;
constexpr int HitPromptColumn = 9;

// The slot under test, upper-cased; the slots themselves never change.
BoundedString<ScratchCut> test_copy;

// The test copy of a slot, upper-cased as it is copied.
void CopyUpper(const WindowLine& slot) {
  test_copy.Clear();
  for (size_t i = 0; i < slot.length(); ++i) test_copy.Append(UpperAscii(slot[i]));
}

void UpperCaseInputText() {
  for (size_t i = 0; i < InputText.length(); ++i) InputText[i] = UpperAscii(InputText[i]);
}

// A plain substring test; an empty search text is held by every line that
// has a character, and by no empty line.
bool Holds(std::string_view line, std::string_view text) {
  return !line.empty() && line.find(text) != std::string_view::npos;
}

void ClearTextArea() {
  SetRegion(1, 1, ScreenColumns, PageLines);
  SetInk(TextInk);
  SetPaper(TextPaper);
  ClearRegion();
}

void HitPrompt() {
  SetRegion(1, ScreenRows, ScreenColumns, ScreenRows);
  SetInk(BarInk);
  SetPaper(BarPaper);
  ClearRegion();
  PlaceCursor(HitPromptColumn, 1);
  PutText("Press [");
  SetInk(BarInk + 128);
  PutText("Enter");
  SetInk(BarInk);
  PutText("] to continue search. Press ");
  SetInk(BarInk + 128);
  PutText("any other key");
  SetInk(BarInk);
  PutText(" to cancel.");
}

// Shows the hit in slot BottomLine with up to ten lines above it and as
// many below as fit. True when the reader ends the search here.
bool ShowHit() {
  FoundSound();
  const int hit = BottomLine;
  const int first = std::max(1, hit - HitContextAbove);
  CursorFollows(1, hit - first + 1);
  SetRegion(1, 1, ScreenColumns, ScreenRows);
  SetInk(TextInk);
  SetPaper(TextPaper);
  ClearRegion();
  for (int slot = first; slot < hit; ++slot) {
    PutText(LineBuffer[slot]);
    NewLine();
  }
  // Only the hit's own characters take the swapped colours.
  SetInk(TextPaper);
  SetPaper(TextInk);
  PutText(LineBuffer[hit]);
  NewLine();
  SetInk(TextInk);
  SetPaper(TextPaper);
  const int room = ScreenRows - CursorRow();
  const int last = std::min<int>(hit + room, LastLine);
  for (int slot = hit + 1; slot <= last; ++slot) {
    PutText(LineBuffer[slot]);
    if (slot < last) NewLine();
  }
  HitPrompt();
  SetInk(TextInk);
  SetPaper(TextPaper);
  SetRegion(1, 1, ScreenColumns, PageLines);
  HideCursor();
  // Only the keyboard answers; an extended key's scan code stays waiting
  // for SearchCommand's FlushInput.
  CurrentKey = TakeKey();
  if (CurrentKey == KeyEnter) return false;
  BottomLine = static_cast<int16_t>(last);
  ShowStatusLine();
  return true;
}

void ShowEndMessage() {
  ClearTextArea();
  SetRegion(1, ScreenRows, ScreenColumns, ScreenRows);
  SetInk(BarInk);
  SetPaper(BarPaper);
  ClearRegion();
  PutText(NothingFound);
  CursorFollows(6, ScreenRows);
  CloseSound();
  SetRegion(1, 1, ScreenColumns, PageLines);
  SetInk(TextInk);
  SetPaper(TextPaper);
  HideCursor();
  WaitKey();
  CloseSound();
  OpenSound();
  ShowStatusLine();
}

}  // namespace

void SearchCommand() {
  LoadFromStart();
  BottomLine = 1;
  ClearTextArea();
  MessageLines[1].Assign(Question);
  InputBox(-1, 1);
  UpperCaseInputText();
  ShowLoadingLine();
  SearchLoop();
  FlushInput();
}

void SearchLoop() {
  const std::string_view text = InputText.view();
  BottomLine = 1;
  bool ended_at_hit = false;
  WalkForward(&text, [&] {
    if (BottomLine > LastLine) return true;
    CopyUpper(LineBuffer[BottomLine]);
    ended_at_hit = Holds(test_copy.view(), text) && ShowHit();
    return ended_at_hit;
  });
  if (!ended_at_hit) ShowEndMessage();
}

}  // namespace quire
