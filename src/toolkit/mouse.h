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
// Buttons whose release WaitButtonsUp stopped waiting for (bit 0 left, bit 1
// right): they read as up until the driver reports them up, so a press is
// still answered once when its release is lost.
extern uint16_t ButtonsGivenUp;

// How long WaitButtonsUp waits for a release before it gives up.
constexpr int ButtonReleaseWaitMs = 500;

bool MousePresent();
void MouseCall(MouseRegisters& regs);
void HideMouse();
void ReadMouse();
void SetMousePos(uint16_t column, uint16_t row);
// Returns when the recorded buttons are both up, or gives up on those still
// down when a key is waiting or ButtonReleaseWaitMs have passed: a release
// the terminal lost never locks the keyboard.
void WaitButtonsUp();

}  // namespace quire
