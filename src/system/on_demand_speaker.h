// A speaker that is opened only when the first tone is about to sound: a
// reader who never hears a cue (a book with "no sound", sound never turned
// on) never loads the audio library or opens the sound device.
#pragma once

#include <functional>
#include <memory>

#include "system/speaker.h"

namespace quire {

class OnDemandSpeaker : public Speaker {
 public:
  // `open` gives the real speaker, or null when there is none; it is called
  // at most once.
  explicit OnDemandSpeaker(std::function<std::unique_ptr<Speaker>()> open) : open_(std::move(open)) {}

  void ToneStart(int hz) override {
    if (!tried_) {
      tried_ = true;
      speaker_ = open_();
    }
    if (speaker_) speaker_->ToneStart(hz);
  }
  // Before the first tone there is nothing to stop, and silence needs no
  // timeline.
  void ToneStop() override {
    if (speaker_) speaker_->ToneStop();
  }
  void Hold(int ms) override {
    if (speaker_) speaker_->Hold(ms);
  }

 private:
  std::function<std::unique_ptr<Speaker>()> open_;
  std::unique_ptr<Speaker> speaker_;
  bool tried_ = false;
};

}  // namespace quire
