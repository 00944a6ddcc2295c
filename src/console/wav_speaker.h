// A speaker that renders every tone into a WAV file: 16-bit mono PCM at
// 44,100 Hz, full-level square waves with no fade, and silence for the time
// between cues. Tones keep the lengths the program held them for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "console/backend.h"

namespace quire {

class WavSpeaker : public Speaker {
 public:
  static constexpr int SampleRate = 44100;

  // now_ms reads the program's clock, to measure the silence between cues.
  WavSpeaker(const std::string& path, std::function<uint64_t()> now_ms);
  ~WavSpeaker() override;
  bool ok() const { return file_ != nullptr; }

  void ToneStart(int hz) override;
  void ToneStop() override;
  void Hold(int ms) override;

 private:
  void WriteSamples(double seconds, int hz);
  void PatchHeader();

  std::FILE* file_ = nullptr;
  std::function<uint64_t()> now_ms_;
  int hz_ = 0;                  // the tone sounding, 0 when silent
  bool started_ = false;        // a cue has sounded since the file began
  uint64_t stopped_at_ms_ = 0;  // when the last cue ended
  double timeline_ = 0;         // seconds written, exactly
  uint64_t samples_ = 0;        // samples written
  double phase_ = 0;            // square-wave phase in cycles, kept across pitch changes
};

}  // namespace quire
