#include "system/wav_speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "system/tone_timeline.h"

namespace quire {

namespace {

void StoreLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xff);
}

}  // namespace

WavSpeaker::WavSpeaker(const std::string& path, std::function<uint64_t()> now_ms) : now_ms_(std::move(now_ms)) {
  // Opened without waiting: a FIFO that nobody reads would hold the open
  // for ever, and fails it with ENXIO instead. Writes wait as usual.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    Fail();
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  errno = 0;
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    const int error = errno;
    ::close(fd);
    errno = error;
    Fail();
    return;
  }
  PatchHeader();
}

WavSpeaker::~WavSpeaker() { Finish(); }

bool WavSpeaker::Finish() {
  if (!file_) return ok();
  PatchHeader();
  if (file_ && std::fclose(file_) != 0) {
    file_ = nullptr;
    Fail();
  }
  file_ = nullptr;
  return ok();
}

// Records the reason and writes nothing more: a file that cannot take
// the sound is given up, not retried.
void WavSpeaker::Fail() {
  if (failure_.empty()) failure_ = std::strerror(errno != 0 ? errno : EIO);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void WavSpeaker::Put(const void* bytes, size_t size) {
  if (!file_) return;
  errno = 0;
  if (std::fwrite(bytes, 1, size, file_) != size) Fail();
}

void WavSpeaker::PatchHeader() {
  if (!file_) return;
  const uint32_t data_bytes = static_cast<uint32_t>(samples_ * 2);
  uint8_t header[44];
  std::memcpy(header, "RIFF", 4);
  StoreLe(header + 4, 36 + data_bytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  StoreLe(header + 16, 16, 4);
  StoreLe(header + 20, 1, 2);  // PCM
  StoreLe(header + 22, 1, 2);  // mono
  StoreLe(header + 24, SampleRate, 4);
  StoreLe(header + 28, SampleRate * 2, 4);
  StoreLe(header + 32, 2, 2);
  StoreLe(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  StoreLe(header + 40, data_bytes, 4);
  // Every sample reaches the file before the header counts it.
  errno = 0;
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return Fail();
  Put(header, sizeof header);
  if (!file_) return;
  errno = 0;
  if (std::fseek(file_, 0, SEEK_END) != 0 || std::fflush(file_) != 0) Fail();
}

// Writes the samples that bring the timeline `seconds` further on, so that
// rounding never adds up over many short tones.
void WavSpeaker::WriteSamples(double seconds, int hz) {
  timeline_ += seconds;
  const uint64_t target = RoundedSamples(timeline_ * SampleRate);
  if (target <= samples_) return;
  std::vector<uint8_t> buffer(static_cast<size_t>(2 * (target - samples_)));
  for (size_t i = 0; i < buffer.size(); i += 2) {
    int16_t s = 0;
    if (hz > 0) {
      s = phase_ < 0.5 ? 32767 : -32768;
      phase_ += static_cast<double>(hz) / SampleRate;
      phase_ = PhaseFraction(phase_);
    }
    StoreLe(&buffer[i], static_cast<uint16_t>(s), 2);
  }
  Put(buffer.data(), buffer.size());
  if (file_) samples_ = target;
}

void WavSpeaker::ToneStart(int hz) {
  if (!file_) return;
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
  PatchHeader();
}

void WavSpeaker::Hold(int ms) {
  if (!file_ || hz_ == 0) return;
  WriteSamples(ms / 1000.0, hz_);
}

}  // namespace quire
