// Autoscroll: a digit 1..9 moves the page down by itself, one line every ten
// ticks, until a key other than a digit stops it.
// Internal to viewer/: no other folder includes it.
#pragma once

#include <cstdint>

namespace quire {

extern int16_t ScrollDelay;  // length of one tick in milliseconds

// Entered with the digit in CurrentKey; returns with CurrentKey NoKey.
void AutoScroll();

}  // namespace quire
