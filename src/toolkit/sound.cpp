#include "toolkit/sound.h"

#include "console/keyboard.h"
#include "toolkit/state.h"

namespace quire {

namespace {

// Hold per tone of the sweeps, by the tone's frequency.
int OpenHold(int hz) {
  if (hz <= 900) return 5;
  if (hz <= 2000) return 3;
  if (hz <= 5000) return 2;
  return 3;
}

int CloseHold(int hz) {
  if (hz >= 5100) return 3;
  if (hz >= 2100) return 2;
  if (hz >= 1000) return 3;
  return 2;
}

// Each tone starts while the one before still sounds, which only changes the
// pitch; the chain ends with one stop.
void Play(int hz, int ms) {
  ToneStart(hz);
  Pause(ms);
}

// A cue sounds, and takes its time, only with the sound on and a speaker
// that can be heard.
bool CueSounds() { return SoundOn && ToneHeard(); }

}  // namespace

void ClickSound() {
  if (!CueSounds()) return;
  Play(200, 10);
  ToneStop();
}

void FoundSound() {
  if (!CueSounds()) return;
  Play(1000, 80);
  Play(2000, 80);
  Play(4000, 80);
  ToneStop();
}

void OpenSound() {
  if (!CueSounds()) return;
  for (int i = 1; i <= 60; ++i) Play(100 * i, OpenHold(100 * i));
  ToneStop();
}

void CloseSound() {
  if (!CueSounds()) return;
  for (int i = 60; i >= 1; --i) Play(100 * i, CloseHold(100 * i));
  ToneStop();
}

}  // namespace quire
