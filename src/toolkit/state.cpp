/*
 * Holds the drawing and input state that boxes, menus and pages share, and sets it up for a run.
 * ToolkitInit picks the colour scheme from Preferences, so the reader's choices have to be in
 * place before it is called; it ends by clearing the region in the text colours.
 */
#include "toolkit/state.h"

#include "console/screen.h"
#include "toolkit/boxes.h"
#include "toolkit/mouse.h"
#include "toolkit/preferences.h"
#include "toolkit/screen_stack.h"

namespace quire {

int16_t TextInk = DefaultScheme.text_ink;
int16_t TextPaper = DefaultScheme.text_paper;
int16_t BoxInk = DefaultScheme.box_ink;
int16_t BoxPaper = DefaultScheme.box_paper;
int16_t BarInk = DefaultScheme.bar_ink;
int16_t BarPaper = DefaultScheme.bar_paper;
int16_t FrameInk = DefaultScheme.frame_ink;
int16_t ShadowPaper = DefaultScheme.shadow_paper;

bool SoundOn = true;
bool CenterMessages = false;
bool TwoColumnMode = false;
bool ThreeColumnMode = false;
KeyCode CurrentKey = NoKey;
int16_t MenuChoice = 1;
int16_t BoxLeft = 0;
int16_t BoxTop = 0;

BoundedString<255> InputText;

namespace {

void UseScheme(const ColourScheme& scheme) {
  TextInk = scheme.text_ink;
  TextPaper = scheme.text_paper;
  BoxInk = scheme.box_ink;
  BoxPaper = scheme.box_paper;
  BarInk = scheme.bar_ink;
  BarPaper = scheme.bar_paper;
  FrameInk = scheme.frame_ink;
  ShadowPaper = scheme.shadow_paper;
}

}  // namespace

void ToolkitInit() {
  TwoColumnMode = false;
  ThreeColumnMode = false;
  SoundOn = true;
  CenterMessages = false;
  // PopScreen reads the slot ScreenDepth names whenever the depth is above 0, so the depth returns
  // to 0 together with the emptied slots.
  ScreenDepth = 0;
  for (auto& slot : ScreenStack) slot.reset();

  UseScheme(StartScheme());

  SetInk(TextInk);
  SetPaper(TextPaper);
  EmptyMessageLines();
  if (MousePresent()) HideMouse();
  ClearRegion();
}

const ColourScheme& StartScheme() { return Preferences.mono ? MonoScheme : DefaultScheme; }

void CursorFollows(int column, int row) {
  if (Preferences.cursor_follow) SetRestingCursor(column, row);
}

// Row and column count from 0 here: on a 25-row screen the call gets 25 and 1, which is row 26,
// column 2.
void HideCursor() { SetHardwareCursor(ScreenHeight(), 1); }

void ClearFullScreen() {
  SetRegion(1, 1, ScreenWidth(), ScreenHeight());
  SetPaper(TextPaper);
  SetInk(TextInk);
  ClearRegion();
}

// On this system there is one text memory, whatever the video mode.
uint8_t* VideoSegment() { return CellMemory; }

}  // namespace quire
