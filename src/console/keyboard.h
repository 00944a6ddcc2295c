// Keyboard, speaker and timer: the polled input and the tone and pause
// services the program is written against.
#pragma once

#include "console/key_codes.h"

namespace quire {

// True when a key code waits, the scan code after a 0 included. Never waits.
bool KeyWaiting();
// The next key code, waiting for one if none is waiting.
KeyCode TakeKey();

// The speaker sounds hz hertz until ToneStop; 18 or less changes nothing.
void ToneStart(int hz);
void ToneStop();

// Returns after ms milliseconds; keys pressed meanwhile stay waiting.
void Pause(int ms);

}  // namespace quire
