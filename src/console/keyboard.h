// Keyboard, speaker and timer: the polled input and the tone and pause
// services the program is written against.
#pragma once

#include <string>

#include "console/key_codes.h"

namespace quire {

// True when a key code waits, the scan code after a 0 included. Never waits.
bool KeyWaiting();
// The next key code, waiting for one if none is waiting.
KeyCode TakeKey();

// Whether pastes reach the program: on, a finished paste makes TakeKey
// give 0 then ScanPaste, and TakePaste its text; off, pastes are dropped.
void AcceptPaste(bool on);
// The text of a finished paste, in UTF-8; false when none waits.
bool TakePaste(std::string* text);

// The speaker sounds hz hertz until ToneStop; 18 or less changes nothing.
void ToneStart(int hz);
void ToneStop();
// Whether the speaker's tones can be heard now (Speaker::Heard).
bool ToneHeard();

// Returns after ms milliseconds; keys pressed meanwhile stay waiting.
void Pause(int ms);

}  // namespace quire
