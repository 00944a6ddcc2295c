/*
 * Writes tones and the gaps between them as samples, with the header rewritten as the file grows.
 * ToneStart fills in the silence since the last cue and sets the pitch, Hold writes the sound
 * itself, and ToneStop notes the time the next gap is measured from. If the file didn't open, the
 * calls do nothing.
 */
#include "console/wav_speaker.h"

#include <cmath>
#include <vector>

namespace quire {

namespace {

void PutLe(std::FILE* f, uint32_t value, int bytes) {
  // Low byte first, as WAV requires, whatever the machine's own order.
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xff), f);
}

}  // namespace

WavSpeaker::WavSpeaker(const std::string& path, std::function<uint64_t()> now_ms)
    : now_ms_(std::move(now_ms)) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_) PatchHeader();
}

WavSpeaker::~WavSpeaker() {
  if (!file_) return;
  PatchHeader();
  std::fclose(file_);
}

void WavSpeaker::PatchHeader() {
  // Two bytes a sample; the 36 added below is the header after its first 8 bytes. One second gives
  // 88,200 and 88,236.
  const uint32_t data_bytes = static_cast<uint32_t>(samples_ * 2);
  std::fseek(file_, 0, SEEK_SET);
  std::fputs("RIFF", file_);
  PutLe(file_, 36 + data_bytes, 4);
  std::fputs("WAVEfmt ", file_);
  PutLe(file_, 16, 4);
  PutLe(file_, 1, 2);  // PCM
  PutLe(file_, 1, 2);  // mono
  PutLe(file_, SampleRate, 4);
  PutLe(file_, SampleRate * 2, 4);
  PutLe(file_, 2, 2);
  PutLe(file_, 16, 2);
  std::fputs("data", file_);
  PutLe(file_, data_bytes, 4);
  // Back to the end, or the next samples would overwrite the header.
  std::fseek(file_, 0, SEEK_END);
  std::fflush(file_);
}

// Writes the samples that bring the timeline `seconds` further on, so that
// rounding never adds up over many short tones.
void WavSpeaker::WriteSamples(double seconds, int hz) {
  timeline_ += seconds;
  // The target comes from the whole timeline: ten holds of 1 ms end at 441 samples, where rounding
  // each alone would give 440.
  const uint64_t target = static_cast<uint64_t>(std::llround(timeline_ * SampleRate));
  if (target <= samples_) return;
  std::vector<int16_t> buffer(target - samples_);
  for (int16_t& s : buffer) {
    if (hz > 0) {
      s = phase_ < 0.5 ? 32767 : -32768;
      // At 441 Hz each sample adds 0.01 of a cycle, so a wave takes 100 samples, half high and
      // half low.
      phase_ += static_cast<double>(hz) / SampleRate;
      phase_ -= std::floor(phase_);
    } else {
      s = 0;
    }
  }
  for (int16_t s : buffer) PutLe(file_, static_cast<uint16_t>(s), 2);
  samples_ = target;
}

void WavSpeaker::ToneStart(int hz) {
  if (!file_) return;
  // While a tone sounds, a new pitch skips this and keeps the phase, so the wave runs on unbroken.
  if (hz_ == 0) {
    // A new cue: the time since the last one ended is silence.
    if (started_) {
      const uint64_t now = now_ms_();
      if (now > stopped_at_ms_) WriteSamples(static_cast<double>(now - stopped_at_ms_) / 1000.0, 0);
    }
    phase_ = 0;
  }
  started_ = true;
  hz_ = hz;
}

void WavSpeaker::ToneStop() {
  if (!file_ || hz_ == 0) return;
  hz_ = 0;
  stopped_at_ms_ = now_ms_();
  // The sizes on disk are brought up to date after each cue, not just at the end.
  PatchHeader();
}

void WavSpeaker::Hold(int ms) {
  if (!file_ || hz_ == 0) return;
  WriteSamples(ms / 1000.0, hz_);
}

}  // namespace quire
