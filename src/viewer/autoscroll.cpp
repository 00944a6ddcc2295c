#include "viewer/autoscroll.h"

#include "console/keyboard.h"
#include "toolkit/sound.h"
#include "toolkit/state.h"
#include "viewer/line_window.h"
#include "viewer/page.h"
#include "viewer/status_row.h"

namespace quire {

int16_t ScrollDelay = 0;

namespace {

// Tick length by digit 1..9. Roughly halving, but exactly these values.
constexpr int16_t DelayOfDigit[9] = {500, 250, 120, 60, 30, 15, 8, 4, 2};

// Scrolls at ScrollDelay until a key arrives.
void AutoScrollStep() {
  while (true) {
    // A key waiting is taken whole, an extended key by its scan code; one
    // that is a digit sets the next speed in AutoScroll.
    if (KeyWaiting()) {
      CurrentKey = UpperAscii(TakeKey());
      if (CurrentKey == 0) CurrentKey = UpperAscii(TakeKey());
      return;
    }
    // No upper limit here: DrawPage brings BottomLine back to LastLine.
    ++BottomLine;
    if (BottomLine > ForwardMark) {
      ShowLoadingLine();
      PageForward();
      ShowStatusLine();
    }
    ClickSound();
    DrawPage();
    // A key ends the wait within one tick and is left waiting.
    for (int tick = 0; tick < TicksPerLine; ++tick) {
      Pause(ScrollDelay);
      if (KeyWaiting()) return;
    }
  }
}

}  // namespace

int16_t TickOfDigit(KeyCode digit) { return DelayOfDigit[digit - '1']; }

void AutoScroll() {
  while (IsSpeedDigit(CurrentKey)) {
    ScrollDelay = TickOfDigit(CurrentKey);
    AutoScrollStep();
  }
  CurrentKey = NoKey;
}

}  // namespace quire
