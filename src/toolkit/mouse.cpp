/*
 * Turns the toolkit's mouse requests into register calls on the backend and keeps the result of
 * the last reading in shared variables, so callers test the buttons and position after a
 * ReadMouse. MousePresent copes with a null backend; the other calls use the pointer directly, so
 * it is asked first.
 */
#include "toolkit/mouse.h"

#include "console/keyboard.h"

namespace quire {

uint16_t MouseX = 0;
uint16_t MouseY = 0;
bool LeftButtonDown = false;
bool RightButtonDown = false;
uint16_t ButtonsGivenUp = 0;

bool MousePresent() { return ActiveBackend && ActiveBackend->MouseDriverPresent(); }

void MouseCall(MouseRegisters& regs) { ActiveBackend->MouseCall(regs); }

void HideMouse() {
  MouseRegisters regs;
  regs.ax = 2;
  MouseCall(regs);
}

void ReadMouse() {
  MouseRegisters regs;
  regs.ax = 3;
  MouseCall(regs);
  // A button given up on counts again once the driver has seen it up.
  ButtonsGivenUp &= regs.bx;
  const uint16_t down = regs.bx & ~ButtonsGivenUp;
  LeftButtonDown = (down & 1) != 0;
  RightButtonDown = (down & 2) != 0;
  MouseX = regs.cx;
  MouseY = regs.dx;
}

void SetMousePos(uint16_t column, uint16_t row) {
  MouseRegisters regs;
  regs.ax = 4;
  regs.cx = column;
  regs.dx = row;
  MouseCall(regs);
}

void WaitButtonsUp() {
  if (!LeftButtonDown && !RightButtonDown) return;
  const uint64_t start = ActiveBackend->NowMs();
  do {
    ReadMouse();
    if (!LeftButtonDown && !RightButtonDown) return;
  } while (!KeyWaiting() && ActiveBackend->NowMs() - start < ButtonReleaseWaitMs);
  // With the right button still down this sets bit 1; ReadMouse then masks that button out until a
  // reading has the bit clear.
  ButtonsGivenUp |= static_cast<uint16_t>((LeftButtonDown ? 1 : 0) | (RightButtonDown ? 2 : 0));
  LeftButtonDown = RightButtonDown = false;
}

}  // namespace quire
