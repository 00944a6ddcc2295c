/*
 * Turns the program's tones into sample blocks that the page's audio pulls. ToneStart, ToneStop
 * and Hold feed a tone timeline, which Render reads at played_, the count of samples handed out so
 * far. Until quire_audio_start has created the timeline, tones are dropped and quire_audio_render
 * returns null.
 */
#include "console/web/web_speaker.h"

#include <emscripten.h>

namespace quire {

namespace {

WebSpeaker* g_current = nullptr;

}  // namespace

WebSpeaker::WebSpeaker() { g_current = this; }

WebSpeaker::~WebSpeaker() {
  // A newer speaker may have taken the place already, and must stay reachable.
  if (g_current == this) g_current = nullptr;
}

WebSpeaker* WebSpeaker::Current() { return g_current; }

void WebSpeaker::ToneStart(int hz) {
  if (timeline_ && hz > 18) timeline_->ToneStart(hz, played_);
}

void WebSpeaker::ToneStop() {
  if (timeline_) timeline_->ToneStop();
}

void WebSpeaker::Hold(int ms) {
  if (timeline_) timeline_->Hold(ms);
}

void WebSpeaker::StartAudio(int sample_rate, int block_samples) {
  // A repeated start is ignored, so the timeline and played_ stay in step.
  if (timeline_ || sample_rate <= 0 || block_samples <= 0) return;
  // A cue starts two blocks ahead of the one being rendered, so the block
  // that holds its start has not been handed to the browser yet.
  timeline_.emplace(sample_rate, 2 * static_cast<uint64_t>(block_samples));
  samples_.resize(static_cast<size_t>(block_samples));
  block_.resize(static_cast<size_t>(block_samples));
}

// The result points into block_, so it holds only until the next call overwrites or regrows it.
const float* WebSpeaker::Render(int count) {
  if (!timeline_ || count <= 0) return nullptr;
  if (static_cast<size_t>(count) > samples_.size()) {
    samples_.resize(static_cast<size_t>(count));
    block_.resize(static_cast<size_t>(count));
  }
  timeline_->Render(played_, samples_.data(), count);
  played_ += static_cast<uint64_t>(count);
  // -32768 becomes exactly -1, and 32767 just under 1.
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) block_[i] = static_cast<float>(samples_[i]) / 32768.0f;
  return block_.data();
}

}  // namespace quire

// Called by the page's audio.
extern "C" {

EMSCRIPTEN_KEEPALIVE void quire_audio_start(int sample_rate, int block_samples) {
  if (quire::WebSpeaker* speaker = quire::WebSpeaker::Current()) speaker->StartAudio(sample_rate, block_samples);
}

EMSCRIPTEN_KEEPALIVE const float* quire_audio_render(int count) {
  quire::WebSpeaker* speaker = quire::WebSpeaker::Current();
  return speaker ? speaker->Render(count) : nullptr;
}
}
