/*
 * Passes key, paste, tone and pause calls on to the installed backend and speaker. Polling,
 * reading and pausing present the screen first, so the reader sees the latest output before the
 * program waits.
 */
#include "console/keyboard.h"

#include "console/backend.h"
#include "console/screen.h"

namespace quire {

// Used without a null check, so it must be set before the first key, paste or pause call.
Backend* ActiveBackend = nullptr;
Speaker* ActiveSpeaker = nullptr;
volatile int BreakRequested = 0;
volatile int EndSignal = 0;

bool KeyWaiting() {
  CheckBreak();
  PresentScreen();
  return ActiveBackend->KeyWaiting();
}

KeyCode TakeKey() {
  CheckBreak();
  PresentScreen();
  const KeyCode key = ActiveBackend->TakeKey();
  // The break may have arrived while we waited.
  CheckBreak();
  return key;
}

void AcceptPaste(bool on) { ActiveBackend->AcceptPaste(on); }

bool TakePaste(std::string* text) { return ActiveBackend->TakePaste(text); }

void ToneStart(int hz) {
  if (hz <= 18) return;
  if (ActiveSpeaker) ActiveSpeaker->ToneStart(hz);
}

void ToneStop() {
  if (ActiveSpeaker) ActiveSpeaker->ToneStop();
}

bool ToneHeard() { return ActiveSpeaker == nullptr || ActiveSpeaker->Heard(); }

void Pause(int ms) {
  if (ms <= 0) return;
  PresentScreen();
  if (ActiveSpeaker) ActiveSpeaker->Hold(ms);
  ActiveBackend->Sleep(ms);
}

}  // namespace quire
