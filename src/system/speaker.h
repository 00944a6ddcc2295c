// What sounds the program's tones: the sound card, a sound file, a web
// page's audio, or nothing.
#pragma once

namespace quire {

// The speaker: a square-wave tone that sounds until stopped. Hold tells the
// speaker that the program pauses ms milliseconds while the tone sounds, so
// that a recorded or rendered timeline keeps each tone's exact length.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void ToneStart(int hz) = 0;
  virtual void ToneStop() = 0;
  virtual void Hold(int ms) = 0;
  // False while nothing it plays can be heard (a web page's audio, which
  // the browser starts only at the reader's first key or touch): the cues
  // then take no time, as with the sound off.
  virtual bool Heard() const { return true; }
};

}  // namespace quire
