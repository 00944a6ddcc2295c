// Tones laid on a timeline in samples, for a sound card to play.
//
// A cue's tones follow each other exactly, each as long as the program held
// it, so short steps keep their length and no gap opens between them. A new
// cue starts a fixed latency after the moment it is asked for, so the audio
// thread always has a tone queued before it must play it.
#pragma once

#include <cstdint>
#include <deque>

namespace quire {

// A count of samples (x >= 0) rounded to the nearest whole one, halves up,
// as llround gives it, without the maths library: the program needs nothing
// else of it, and not loading it saves its pages in every run.
inline uint64_t RoundedSamples(double x) {
  const auto whole = static_cast<uint64_t>(x);
  return whole + (x - static_cast<double>(whole) >= 0.5 ? uint64_t{1} : uint64_t{0});
}

// The fraction of a square wave's phase (x >= 0) that is left after its
// whole cycles, x - floor(x), likewise without the maths library.
inline double PhaseFraction(double x) { return x - static_cast<double>(static_cast<uint64_t>(x)); }

class ToneTimeline {
 public:
  struct Segment {
    uint64_t start;   // first sample
    uint64_t length;  // samples
    int hz;
  };

  ToneTimeline(int sample_rate, uint64_t latency_samples) : sample_rate_(sample_rate), latency_(latency_samples) {}

  // `now` is the sample the device is about to play.
  void ToneStart(int hz, uint64_t now);
  void Hold(int ms);
  void ToneStop() { in_cue_ = false; }

  // Renders `count` samples from sample `first` (full-level square waves,
  // silence where no tone is scheduled) and drops the tones that are over.
  void Render(uint64_t first, int16_t* out, int count);

  const std::deque<Segment>& segments() const { return segments_; }

 private:
  int sample_rate_;
  uint64_t latency_;
  std::deque<Segment> segments_;
  bool in_cue_ = false;
  uint64_t cue_start_ = 0;  // where the current cue began
  double cue_ms_ = 0;       // milliseconds held in the current cue so far
  double phase_ = 0;        // of the square wave, in cycles
};

}  // namespace quire
