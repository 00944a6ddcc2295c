// The speakers behind the sound cues: the WAV rendering and the sound
// card's tone timeline keep every tone as long as it was held, with no gaps.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <vector>

#include "system/tone_timeline.h"
#include "system/wav_speaker.h"
#include "test_support.h"
#include "toolkit/sound.h"

namespace quire::testing {
namespace {

// The pitch of a square wave in [from, to): half-periods counted between the
// first and the last sign change, over the time between them.
double PitchIn(const std::vector<int16_t>& s, size_t from, size_t to) {
  size_t first = 0, last = 0;
  int changes = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i) {
    if ((s[i] >= 0) == (s[i - 1] >= 0)) continue;
    if (changes++ == 0) first = i;
    last = i;
  }
  if (changes < 2) return 0;
  return (changes - 1) / 2.0 / (static_cast<double>(last - first) / 44100.0);
}

std::vector<int16_t> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GE(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  EXPECT_EQ(std::string(bytes.data() + 36, 4), "data");
  uint32_t data_bytes;
  std::memcpy(&data_bytes, bytes.data() + 40, 4);
  EXPECT_EQ(data_bytes, bytes.size() - 44);
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

// Expected steps of the rising sweep: (hz, hold ms).
std::vector<std::pair<int, int>> OpenSweep() {
  std::vector<std::pair<int, int>> steps;
  for (int i = 1; i <= 60; ++i) {
    const int hz = 100 * i;
    steps.push_back({hz, hz <= 900 ? 5 : hz <= 2000 ? 3 : hz <= 5000 ? 2 : 3});
  }
  return steps;
}

// Checks each step of the sweep in the window where it should sound, so a
// step of the wrong length, or drift over many steps, shows as a wrong pitch.
void ExpectSweep(const std::vector<int16_t>& s, size_t offset) {
  double at_ms = 0;
  for (const auto& [hz, hold] : OpenSweep()) {
    const size_t from = offset + static_cast<size_t>(std::llround(at_ms * 44.1));
    const size_t to = offset + static_cast<size_t>(std::llround((at_ms + hold) * 44.1));
    // Inside its window the pitch is the step's own: nearer to it than to
    // either neighbour, so a step of the wrong length or place would show.
    // Below 400 Hz a step holds less than two periods and shows no pitch of
    // its own; above, a 2 ms window measures to about one per cent.
    if (hz >= 400) {
      const double pitch = PitchIn(s, from + 1, to - 1);
      EXPECT_NEAR(pitch, hz, std::max(45.0, hz * 0.013)) << hz << " Hz step at " << at_ms << " ms";
    }
    at_ms += hold;
  }
}

class SpeakerTest : public ConsoleTest {};

TEST_F(SpeakerTest, WavRendersTheOpeningSweepAndTheChimeWithoutGaps) {
  TempDir dir;
  const std::string path = dir.path() + "/cues.wav";
  {
    WavSpeaker wav(path, [this] { return backend.NowMs(); });
    ActiveSpeaker = &wav;
    OpenSound();
    backend.Sleep(100);  // silence between cues keeps its length
    FoundSound();
    ActiveSpeaker = &speaker;
  }
  const std::vector<int16_t> s = ReadWav(path);
  const size_t sweep = static_cast<size_t>(std::llround(168 * 44.1));
  const size_t gap = static_cast<size_t>(std::llround(100 * 44.1));
  ASSERT_NEAR(static_cast<double>(s.size()), sweep + gap + 240 * 44.1, 2);
  ExpectSweep(s, 0);
  // Full level, no fade: every sample of a tone is at one of the two rails.
  for (size_t i = 0; i < sweep; ++i) ASSERT_TRUE(s[i] == 32767 || s[i] == -32768) << i;
  for (size_t i = sweep + 1; i < sweep + gap - 1; ++i) ASSERT_EQ(s[i], 0) << i;
  // The chime: three tones of 80 ms back to back, no silent sample between.
  const size_t chime = sweep + gap;
  for (int k = 0; k < 3; ++k) {
    const size_t from = chime + static_cast<size_t>(k * 80 * 44.1);
    EXPECT_NEAR(PitchIn(s, from + 5, from + 3500), 1000 << k, 20) << k;
  }
  for (size_t i = chime; i < s.size(); ++i) ASSERT_NE(s[i], 0) << i;
}

// A sound file that cannot take the sound: the first failed write, flush or
// header rewrite is kept with the system's reason, nothing more is written,
// and the header never counts more samples than the file holds.
TEST_F(SpeakerTest, WavWriteFailuresAreKeptAndStopTheSound) {
  TempDir dir;
  const std::string limited = dir.path() + "/limited.wav";
  struct Case {
    const char* what;
    std::string path;
    rlim_t size_limit;  // RLIM_INFINITY for none
    int error;
  } cases[] = {
      {"a full device", "/dev/full", RLIM_INFINITY, ENOSPC},
      {"a file size limit", limited, 8192, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rlimit before;
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limit = before;
    limit.rlim_cur = std::min(c.size_limit, before.rlim_max);
    setrlimit(RLIMIT_FSIZE, &limit);
    // As the terminal backend has it: the limit fails the write.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    bool finished;
    std::string failure;
    {
      WavSpeaker wav(c.path, [this] { return backend.NowMs(); });
      ActiveSpeaker = &wav;
      OpenSound();
      FoundSound();
      CloseSound();
      EXPECT_FALSE(wav.ok());
      finished = wav.Finish();
      failure = wav.failure();
      ActiveSpeaker = &speaker;
    }
    signal(SIGXFSZ, previous);
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(finished);
    EXPECT_EQ(failure, std::strerror(c.error));
    if (c.path == limited) {
      std::ifstream in(limited, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_GE(bytes.size(), 44u);
      EXPECT_LE(bytes.size(), 8192u);
      uint32_t data_bytes;
      std::memcpy(&data_bytes, bytes.data() + 40, 4);
      EXPECT_LE(data_bytes, bytes.size() - 44);
    }
  }
}

TEST(ToneTimelineTest, CueTonesChainExactlyAndNewCuesWaitForTheLatency) {
  ToneTimeline t(44100, 2000);
  for (const auto& [hz, hold] : OpenSweep()) {
    t.ToneStart(hz, 500);
    t.Hold(hold);
  }
  t.ToneStop();
  const auto& segs = t.segments();
  ASSERT_EQ(segs.size(), 60u);
  EXPECT_EQ(segs.front().start, 2500u);  // a latency after now
  for (size_t i = 1; i < segs.size(); ++i) EXPECT_EQ(segs[i].start, segs[i - 1].start + segs[i - 1].length);
  EXPECT_EQ(segs.back().start + segs.back().length - 2500, static_cast<uint64_t>(std::llround(168 * 44.1)));

  // A cue asked for while the last is still queued starts after it.
  t.ToneStart(200, 600);
  t.Hold(10);
  t.ToneStop();
  EXPECT_EQ(t.segments().back().start, 2500u + 7409u);

  // Rendering plays the queue as square waves and drops what is over.
  std::vector<int16_t> out(2500 + 7409 + 441 + 100);
  t.Render(0, out.data(), static_cast<int>(out.size()));
  for (size_t i = 0; i < 2500; ++i) ASSERT_EQ(out[i], 0);
  ExpectSweep(out, 2500);
  EXPECT_NEAR(PitchIn(out, 2500 + 7409, 2500 + 7409 + 441), 200, 5);
  EXPECT_EQ(out.back(), 0);
  EXPECT_TRUE(t.segments().empty());
}

// Sample counts are rounded as llround rounds them: halves up, and values
// a hair either side of a half to the nearer whole.
TEST(ToneTimelineTest, SampleCountsRoundAsLlroundDoes) {
  const double cases[] = {0.0,
                          0.49999999999999994,
                          0.5,
                          1.5,
                          2.4999999,
                          2.5000001,
                          44.1 * 168,
                          44.1 * 2.5,
                          7409.5,
                          1e15 + 0.5,
                          std::nextafter(3.5, 0.0),
                          std::nextafter(3.5, 4.0)};
  for (const double x : cases) {
    EXPECT_EQ(RoundedSamples(x), static_cast<uint64_t>(std::llround(x))) << x;
  }
}

}  // namespace
}  // namespace quire::testing
