// The mouse driver services the toolkit uses. Positions are driver units of
// a 640 x 200 screen whose middle is (320, 100).
#pragma once

#include <cstdint>

#include "console/backend.h"

namespace quire {

extern uint16_t MouseX;
extern uint16_t MouseY;
extern bool LeftButtonDown;
extern bool RightButtonDown;

bool MousePresent();
void MouseCall(MouseRegisters& regs);
void HideMouse();
void ReadMouse();
void SetMousePos(uint16_t column, uint16_t row);
void WaitButtonsUp();

}  // namespace quire
