// Autoscroll: a digit 1..9 moves the page down by itself, one line every ten
// ticks, until a key other than a digit stops it.
// Internal to viewer/: no other folder includes it.
#pragma once

#include <cstdint>

#include "console/key_codes.h"

namespace quire {

extern int16_t ScrollDelay;  // length of one tick in milliseconds

// Entered with the digit in CurrentKey; returns with CurrentKey NoKey.
void AutoScroll();

// The tick length of speed digit '1'..'9', and the ticks a line takes: for
// every page that scrolls by itself.
int16_t TickOfDigit(KeyCode digit);
constexpr int TicksPerLine = 10;
inline bool IsSpeedDigit(KeyCode key) { return key >= '1' && key <= '9'; }

}  // namespace quire
