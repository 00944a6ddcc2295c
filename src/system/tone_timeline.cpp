/*
 * Queues each cue's tones as segments end to end, the last one growing with Hold, while Render
 * plays from the front and drops what is over.
 */
#include "system/tone_timeline.h"

#include <algorithm>
#include <cmath>

namespace quire {

void ToneTimeline::ToneStart(int hz, uint64_t now) {
  if (!in_cue_) {
    const uint64_t queued_end = segments_.empty() ? 0 : segments_.back().start + segments_.back().length;
    // With a latency of 2020, a cue asked for at sample 10000 starts at 12020, or later if queued
    // tones still run then.
    cue_start_ = std::max(now + latency_, queued_end);
    cue_ms_ = 0;
    in_cue_ = true;
  }
  const uint64_t start = cue_start_ + RoundedSamples(cue_ms_ * sample_rate_ / 1000.0);
  segments_.push_back(Segment{start, 0, hz});
}

void ToneTimeline::Hold(int ms) {
  if (!in_cue_ || segments_.empty()) return;
  // Ends are placed from the cue's start in exact milliseconds, so rounding
  // to samples never adds up over many short steps.
  cue_ms_ += ms;
  Segment& s = segments_.back();
  s.length = cue_start_ + RoundedSamples(cue_ms_ * sample_rate_ / 1000.0) - s.start;
}

void ToneTimeline::Render(uint64_t first, int16_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    const uint64_t t = first + static_cast<uint64_t>(i);
    // An open cue's last tone stays even when played out, since Hold may still lengthen it.
    while (!segments_.empty() && segments_.front().start + segments_.front().length <= t &&
           segments_.front().start <= t && !(in_cue_ && segments_.size() == 1)) {
      segments_.pop_front();
    }
    const Segment* s = segments_.empty() ? nullptr : &segments_.front();
    if (s && t >= s->start && t < s->start + s->length) {
      // At 44100 samples a second, 441 Hz adds 0.01 a sample: about 50 high, then 50 low.
      out[i] = phase_ < 0.5 ? 32767 : -32768;
      phase_ += static_cast<double>(s->hz) / sample_rate_;
      phase_ = PhaseFraction(phase_);
    } else {
      out[i] = 0;
      if (!s || t >= s->start + s->length) phase_ = 0;
    }
  }
}

}  // namespace quire
