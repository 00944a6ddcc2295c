// The sound cues: their tones, holds, no gaps, and silence when sound is off.
#include "toolkit/sound.h"

#include "test_support.h"

namespace quire::testing {
namespace {

// Plays the cues against a recording speaker and a simulated clock, then compares the logged
// pitches, lengths, start times and stop count with exact values. The log gathers tones from one
// cue to the next, so a test that plays a second cue clears it first.
class SoundTest : public ConsoleTest {};

std::vector<int> Frequencies(const RecordingSpeaker& s) {
  std::vector<int> f;
  for (const auto& t : s.tones) f.push_back(t.hz);
  return f;
}

uint64_t Total(const RecordingSpeaker& s) {
  uint64_t total = 0;
  for (const auto& t : s.tones) total += t.length_ms;
  return total;
}

// Each tone begins where the one before ended: one chain, no gap.
void ExpectNoGaps(const RecordingSpeaker& s) {
  // Starts at the second tone, so a log of none or one passes; callers check the tones themselves
  // as well.
  for (size_t i = 1; i < s.tones.size(); ++i) {
    EXPECT_EQ(s.tones[i].start_ms, s.tones[i - 1].start_ms + s.tones[i - 1].length_ms) << i;
  }
}

TEST_F(SoundTest, ClickAndFound) {
  ClickSound();
  ASSERT_EQ(speaker.tones.size(), 1u);
  EXPECT_EQ(speaker.tones[0].hz, 200);
  EXPECT_EQ(speaker.tones[0].length_ms, 10u);
  EXPECT_EQ(speaker.stops, 1);

  speaker.tones.clear();
  FoundSound();
  EXPECT_EQ(Frequencies(speaker), (std::vector<int>{1000, 2000, 4000}));
  for (const auto& t : speaker.tones) EXPECT_EQ(t.length_ms, 80u);
  ExpectNoGaps(speaker);
  // Clearing the tones leaves the stop count alone, so this is the click's one stop plus one here.
  EXPECT_EQ(speaker.stops, 2);  // one stop for the whole chain
  EXPECT_FALSE(speaker.sounding());
}

TEST_F(SoundTest, SweepsHoldEachBandForItsTime) {
  OpenSound();
  ASSERT_EQ(speaker.tones.size(), 60u);
  for (int i = 0; i < 60; ++i) {
    const int hz = 100 * (i + 1);
    // By band: 9 tones of 5 ms, 11 of 3, 30 of 2 and 10 of 3 give 45 + 33 + 60 + 30 = 168.
    const uint64_t hold = hz <= 900 ? 5 : hz <= 2000 ? 3 : hz <= 5000 ? 2 : 3;
    EXPECT_EQ(speaker.tones[i].hz, hz);
    EXPECT_EQ(speaker.tones[i].length_ms, hold) << hz;
  }
  EXPECT_EQ(Total(speaker), 168u);
  ExpectNoGaps(speaker);

  speaker.tones.clear();
  CloseSound();
  ASSERT_EQ(speaker.tones.size(), 60u);
  for (int i = 0; i < 60; ++i) {
    const int hz = 6000 - 100 * i;
    // Not the rising sweep mirrored: the nine tones below 1000 Hz hold 2 ms instead of 5, hence 27
    // ms less in total.
    const uint64_t hold = hz >= 5100 ? 3 : hz >= 2100 ? 2 : hz >= 1000 ? 3 : 2;
    EXPECT_EQ(speaker.tones[i].hz, hz);
    EXPECT_EQ(speaker.tones[i].length_ms, hold) << hz;
  }
  EXPECT_EQ(Total(speaker), 141u);
  EXPECT_EQ(backend.NowMs(), 168u + 141u);  // the cues block for their length
}

// The sound switched off, or a speaker that cannot be heard yet (a web
// page's audio before the reader's first key): every cue is silent and
// takes no time; heard again, the cues sound as ever.
TEST_F(SoundTest, SoundOffOrUnheardSilencesEveryCueAndTakesNoTime) {
  class UnheardSpeaker : public RecordingSpeaker {
   public:
    bool Heard() const override { return heard; }
    bool heard = false;
  };
  UnheardSpeaker unheard;
  for (const bool sound_off : {true, false}) {
    SCOPED_TRACE(sound_off ? "sound off" : "unheard");
    SoundOn = !sound_off;
    RecordingSpeaker& used = sound_off ? speaker : unheard;
    ActiveSpeaker = &used;
    const uint64_t start = backend.NowMs();
    ClickSound();
    FoundSound();
    OpenSound();
    CloseSound();
    EXPECT_TRUE(used.tones.empty());
    EXPECT_EQ(used.stops, 0);
    EXPECT_EQ(backend.NowMs(), start);
  }
  unheard.heard = true;
  OpenSound();
  EXPECT_EQ(unheard.tones.size(), 60u);
  EXPECT_EQ(backend.NowMs(), 168u);
  ActiveSpeaker = &speaker;
}

}  // namespace
}  // namespace quire::testing
