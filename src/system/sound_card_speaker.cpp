/*
 * Plays tones through SDL, which Open loads at run time. The program's thread lays tones on a
 * timeline, and SDL's audio thread renders them from it in Callback. One mutex guards both the
 * timeline and the count of samples played, which is the clock that places new cues.
 */
#include "system/sound_card_speaker.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace quire {

namespace {

constexpr int SampleRate = 44100;
constexpr int LatencyMs = 40;
constexpr int BufferSamples = 256;

// Audio libraries may write diagnostics to stderr while they look for a
// device; the reader's screen is on the terminal, so they write to nowhere.
class QuietStderr {
 public:
  QuietStderr() : saved_(::dup(2)) {
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0) {
      ::dup2(null_fd, 2);
      ::close(null_fd);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    ::dup2(saved_, 2);
    ::close(saved_);
  }

 private:
  int saved_;
};

void NoLog(void*, int, SDL_LogPriority, const char*) {}

// The audio library is loaded only when sound is wanted: linking it would
// bring dozens of shared libraries into every start, sound or not.
struct AudioLibrary {
  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction = nullptr;

  bool Load() {
    // The handle is never closed, so the pointers found in it stay good for the rest of the run.
    void* lib = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    return Find(lib, "SDL_InitSubSystem", InitSubSystem) && Find(lib, "SDL_QuitSubSystem", QuitSubSystem) &&
           Find(lib, "SDL_OpenAudioDevice", OpenAudioDevice) && Find(lib, "SDL_CloseAudioDevice", CloseAudioDevice) &&
           Find(lib, "SDL_PauseAudioDevice", PauseAudioDevice) &&
           Find(lib, "SDL_LogSetOutputFunction", LogSetOutputFunction);
  }

  // F is deduced from the member passed in, so each pointer gets the type SDL's own header
  // declares.
  template <typename F>
  static bool Find(void* lib, const char* name, F& f) {
    f = reinterpret_cast<F>(::dlsym(lib, name));
    return f != nullptr;
  }
};

AudioLibrary Sdl;

}  // namespace

std::unique_ptr<SoundCardSpeaker> SoundCardSpeaker::Open() {
  QuietStderr quiet;
  if (!Sdl.InitSubSystem && !Sdl.Load()) return nullptr;
  Sdl.LogSetOutputFunction(NoLog, nullptr);
  if (Sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  // The latency is 44100 * 40 / 1000 + 256 = 2020 samples, about 46 ms.
  std::unique_ptr<SoundCardSpeaker> speaker(
      new SoundCardSpeaker(SampleRate, SampleRate * LatencyMs / 1000 + BufferSamples));
  SDL_AudioSpec want{};
  want.freq = SampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = BufferSamples;
  want.callback = &SoundCardSpeaker::Callback;
  want.userdata = speaker.get();
  SDL_AudioSpec have{};
  // With no changes allowed (the last 0), SDL converts to the device's format itself, so Callback
  // can count on mono 16-bit samples and `have` needs no look.
  speaker->device_ = Sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (speaker->device_ == 0) {
    // The destructor does nothing while device_ is 0, so the subsystem is given back here.
    Sdl.QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // SDL opens a device paused; Callback runs only from here on.
  Sdl.PauseAudioDevice(speaker->device_, 0);
  return speaker;
}

SoundCardSpeaker::~SoundCardSpeaker() {
  if (device_ == 0) return;
  QuietStderr quiet;
  // Closing ends the callbacks before the mutex and timeline they use are destroyed. Holding
  // mutex_ here could deadlock with a callback waiting for it.
  Sdl.CloseAudioDevice(device_);
  Sdl.QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundCardSpeaker::ToneStart(int hz) {
  std::lock_guard<std::mutex> lock(mutex_);
  timeline_.ToneStart(hz, played_);
}

void SoundCardSpeaker::Hold(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  timeline_.Hold(ms);
}

void SoundCardSpeaker::ToneStop() {
  std::lock_guard<std::mutex> lock(mutex_);
  timeline_.ToneStop();
}

void SoundCardSpeaker::Callback(void* self, uint8_t* stream, int bytes) {
  auto* speaker = static_cast<SoundCardSpeaker*>(self);
  std::lock_guard<std::mutex> lock(speaker->mutex_);
  // Two bytes a sample: 512 bytes are 256 samples.
  const int count = bytes / 2;
  speaker->timeline_.Render(speaker->played_, reinterpret_cast<int16_t*>(stream), count);
  // Silence counts too, so the clock runs on between cues.
  speaker->played_ += static_cast<uint64_t>(count);
}

}  // namespace quire
