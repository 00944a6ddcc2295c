// A speaker that renders every tone into a WAV file: 16-bit mono PCM at
// 44,100 Hz, full-level square waves with no fade, and silence for the time
// between cues. Tones keep the lengths the program held them for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "system/speaker.h"

namespace quire {

class WavSpeaker : public Speaker {
 public:
  static constexpr int SampleRate = 44100;

  // now_ms reads the program's clock, to measure the silence between cues.
  WavSpeaker(const std::string& path, std::function<uint64_t()> now_ms);
  ~WavSpeaker() override;
  WavSpeaker(const WavSpeaker&) = delete;
  WavSpeaker& operator=(const WavSpeaker&) = delete;

  // False once a write, a flush or a header rewrite has failed (creating the
  // file included); failure() then holds the system's reason. After a
  // failure nothing more is written.
  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // Rewrites the header for every sample written and closes the file; the
  // destructor does it too. False, with failure() set, when that failed.
  bool Finish();

  void ToneStart(int hz) override;
  void ToneStop() override;
  void Hold(int ms) override;

 private:
  void WriteSamples(double seconds, int hz);
  void PatchHeader();
  void Put(const void* bytes, size_t size);
  void Fail();

  std::FILE* file_ = nullptr;
  std::string failure_;
  std::function<uint64_t()> now_ms_;
  int hz_ = 0;                  // the tone sounding, 0 when silent
  bool started_ = false;        // a cue has sounded since the file began
  uint64_t stopped_at_ms_ = 0;  // when the last cue ended
  double timeline_ = 0;         // seconds written, exactly
  uint64_t samples_ = 0;        // samples written
  double phase_ = 0;            // square-wave phase in cycles, kept across pitch changes
};

}  // namespace quire
