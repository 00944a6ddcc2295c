// The speaker on the sound card: square waves through SDL's audio, played
// from a timeline that keeps each tone as long as the program held it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "system/speaker.h"
#include "system/tone_timeline.h"

namespace quire {

class SoundCardSpeaker : public Speaker {
 public:
  // Null when no sound card can be opened; prints nothing either way.
  static std::unique_ptr<SoundCardSpeaker> Open();
  ~SoundCardSpeaker() override;

  void ToneStart(int hz) override;
  void ToneStop() override;
  void Hold(int ms) override;

 private:
  SoundCardSpeaker(int sample_rate, uint64_t latency) : timeline_(sample_rate, latency) {}
  static void Callback(void* self, uint8_t* stream, int bytes);

  uint32_t device_ = 0;
  std::mutex mutex_;  // guards the timeline against the audio thread
  ToneTimeline timeline_;
  uint64_t played_ = 0;  // samples the audio thread has rendered
};

}  // namespace quire
