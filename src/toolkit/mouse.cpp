/*
 * Wraps the mouse driver's numbered calls and keeps the last position and buttons read in shared
 * variables. MouseCall needs ActiveBackend set, so callers ask MousePresent first.
 */
#include "toolkit/mouse.h"

namespace quire {

uint16_t MouseX = 0;
uint16_t MouseY = 0;
bool LeftButtonDown = false;
bool RightButtonDown = false;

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
  // Bit 0 is the left button and bit 1 the right, so 3 means both are down.
  LeftButtonDown = (regs.bx & 1) != 0;
  RightButtonDown = (regs.bx & 2) != 0;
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
  while (LeftButtonDown || RightButtonDown) ReadMouse();
}

}  // namespace quire
