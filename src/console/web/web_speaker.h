// The speaker in a web page: the same tone timeline as the sound card's,
// rendered into the page's Web Audio output. Browsers let a page make sound
// only after the reader has pressed a key or touched it, so until the page
// starts the audio no tone is heard, and the cues take no time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "system/speaker.h"
#include "system/tone_timeline.h"

namespace quire {

class WebSpeaker : public Speaker {
 public:
  WebSpeaker();
  ~WebSpeaker() override;
  WebSpeaker(const WebSpeaker&) = delete;
  WebSpeaker& operator=(const WebSpeaker&) = delete;

  void ToneStart(int hz) override;
  void ToneStop() override;
  void Hold(int ms) override;
  // Only once the page has started its audio.
  bool Heard() const override { return timeline_.has_value(); }

  // The page's audio runs at sample_rate and asks for blocks of at most
  // block_samples; tones from now on are heard.
  void StartAudio(int sample_rate, int block_samples);
  // The next `count` samples, as floats from -1 to 1.
  const float* Render(int count);

  // The one speaker the page's audio reaches, while it exists.
  static WebSpeaker* Current();

 private:
  std::optional<ToneTimeline> timeline_;
  uint64_t played_ = 0;  // samples rendered so far
  std::vector<int16_t> samples_;
  std::vector<float> block_;
};

}  // namespace quire
