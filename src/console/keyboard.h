// Keyboard, speaker and timer: the polled input and the tone and pause
// services the program is written against.
#pragma once

#include <cstdint>

namespace quire {

// PC scan codes of the keys without a character code.
enum ScanCode : uint8_t {
  ScanF1 = 59,
  ScanF2 = 60,
  ScanF3 = 61,
  ScanF4 = 62,
  ScanF5 = 63,
  ScanF6 = 64,
  ScanF7 = 65,
  ScanF8 = 66,
  ScanF9 = 67,
  ScanF10 = 68,
  ScanHome = 71,
  ScanUp = 72,
  ScanPgUp = 73,
  ScanLeft = 75,
  ScanRight = 77,
  ScanEnd = 79,
  ScanDown = 80,
  ScanPgDn = 81,
  ScanIns = 82,
  ScanDel = 83,
};

// True when a key code waits, the scan code after a 0 included. Never waits.
bool KeyWaiting();
// The next key code, waiting for one if none is waiting.
uint8_t TakeKey();

// The speaker sounds hz hertz until ToneStop; 18 or less changes nothing.
void ToneStart(int hz);
void ToneStop();

// Returns after ms milliseconds; keys pressed meanwhile stay waiting.
void Pause(int ms);

}  // namespace quire
