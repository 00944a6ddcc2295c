#include "toolkit/state.h"

#include "console/screen.h"
#include "toolkit/boxes.h"
#include "toolkit/mouse.h"
#include "toolkit/screen_stack.h"

namespace quire {

int16_t TextInk = 15;
int16_t TextPaper = 1;
int16_t BoxInk = 15;
int16_t BoxPaper = 2;
int16_t BarInk = 0;
int16_t BarPaper = 15;
int16_t FrameInk = 14;
int16_t ShadowPaper = 0;

bool SoundOn = true;
bool CenterMessages = false;
bool TwoColumnMode = false;
bool ThreeColumnMode = false;
KeyCode CurrentKey = NoKey;
int16_t MenuChoice = 1;
int16_t BoxLeft = 0;
int16_t BoxTop = 0;

BoundedString<80> InputText;

void ToolkitInit() {
  TwoColumnMode = false;
  ThreeColumnMode = false;
  SoundOn = true;
  CenterMessages = false;
  ScreenDepth = 0;
  for (auto& slot : ScreenStack) slot.reset();

  TextInk = 15;
  TextPaper = 1;
  BoxInk = 15;
  BoxPaper = 2;
  BarInk = 0;
  BarPaper = 15;
  FrameInk = 14;
  ShadowPaper = 0;

  SetInk(TextInk);
  SetPaper(TextPaper);
  EmptyMessageLines();
  if (MousePresent()) HideMouse();
  ClearRegion();
}

void HideCursor() { SetHardwareCursor(25, 1); }

void ClearFullScreen() {
  SetRegion(1, 1, 80, 25);
  SetPaper(TextPaper);
  SetInk(TextInk);
  ClearRegion();
}

// On this system there is one text memory, whatever the video mode.
uint8_t* VideoSegment() { return CellMemory; }

}  // namespace quire
