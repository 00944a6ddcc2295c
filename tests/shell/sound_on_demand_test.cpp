// The sound card is opened when a cue first sounds, never before: a book
// with "no sound", read and left, never opens it; a book with sound opens
// it once, for the opening sweep, and every tone reaches it.
#include "book_fixture.h"
#include "shell/startup.h"
#include "support/shared_state.h"
#include "system/on_demand_speaker.h"
#include "test_support.h"
#include "toolkit/preferences.h"
#include "toolkit/screen_stack.h"
#include "toolkit/state.h"

namespace quire::testing {
namespace {

class SoundOnDemandTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    ActiveSpeaker = &on_demand;
  }
  void TearDown() override {
    ActiveSpeaker = &speaker;
    ConsoleTest::TearDown();
  }
  // Opens chapter 1, pages down once and leaves it and the book.
  void ReadChapterAndLeave(const std::string& sound) {
    TestBook b;
    b.entries = Chapters(1);
    b.sound = sound;
    dir.Write("BOOK.CFG", BookCfg(b));
    dir.Write("CH1.TXT", "One line\r\nAnother\r\n");
    backend.Type(13);
    backend.TypeExtended(81);
    backend.Type(27);
    backend.Type(27);
    try {
      RunBook();
      ADD_FAILURE() << "the program did not end";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
    }
  }

  // The shared state and a sound card not yet opened, for another case.
  void Fresh() {
    while (ScreenDepth > 0) PopScreen();
    ResetSharedState();
    ActiveSpeaker = &on_demand;
    opens = 0;
    card = nullptr;
    on_demand = OnDemandSpeaker(OpenCard());
  }
  // Opens a recording speaker, counting the opens.
  std::function<std::unique_ptr<Speaker>()> OpenCard() {
    return [this]() -> std::unique_ptr<Speaker> {
      ++opens;
      auto opened = std::make_unique<RecordingSpeaker>();
      card = opened.get();
      return opened;
    };
  }

  TempDir dir;
  int opens = 0;
  RecordingSpeaker* card = nullptr;  // the speaker once opened
  OnDemandSpeaker on_demand{OpenCard()};
};

TEST_F(SoundOnDemandTest, ABookWithNoSoundNeverOpensTheSoundCard) {
  ReadChapterAndLeave("no sound");
  EXPECT_EQ(opens, 0);
}

TEST_F(SoundOnDemandTest, ABookWithSoundOpensItOnceAndHearsEveryCue) {
  ReadChapterAndLeave("");
  EXPECT_EQ(opens, 1);
  ASSERT_NE(card, nullptr);
  // The opening sweep's 60 tones come first, from 100 Hz up.
  ASSERT_GE(card->tones.size(), 60u);
  EXPECT_EQ(card->tones.front().hz, 100);
  EXPECT_EQ(card->tones[59].hz, 6000);
  EXPECT_FALSE(card->sounding()) << "every cue ends with its stop";
}

// A text file has no configuration to ask for sound: with cues off (the
// default) it opens no sound card, plays nothing, even with SoundOn left on
// by an earlier book; with cues on it plays the opening and closing sweeps.
// T turns them on for the rest of the run. A book's sound line still decides
// for a book whatever the cues setting says.
TEST_F(SoundOnDemandTest, ATextFilePlaysCuesOnlyWhenTheyAreTurnedOn) {
  struct Case {
    bool cues;
    bool press_t;  // T in the viewer before leaving it
    int opens;
    bool sweeps;  // the closing sweep's 60 tones end the tones played
  } cases[] = {
      {false, false, 0, false},
      {true, false, 1, true},
      {false, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cues " << c.cues << ", T " << c.press_t);
    Fresh();
    Preferences.cues = c.cues;
    SoundOn = true;
    dir.Write("story.txt", "One line\nAnother\n");
    const std::string path = dir.path() + "/story.txt";
    if (c.press_t) backend.Type('T');
    backend.Type(27);
    try {
      RunTextFile(path);
      ADD_FAILURE() << "the program did not end";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
    }
    EXPECT_EQ(opens, c.opens);
    if (!c.sweeps) continue;
    ASSERT_NE(card, nullptr);
    ASSERT_GE(card->tones.size(), 60u);
    EXPECT_EQ(card->tones.back().hz, 100) << "the closing sweep ends at 100 Hz";
    EXPECT_EQ(card->tones[card->tones.size() - 60].hz, 6000);
  }
}

TEST_F(SoundOnDemandTest, TheCuesSettingLeavesABookToItsSoundLine) {
  for (const char* sound : {"no sound", ""}) {
    SCOPED_TRACE(sound);
    for (const bool cues : {false, true}) {
      Fresh();
      Preferences.cues = cues;
      ReadChapterAndLeave(sound);
      EXPECT_EQ(opens, *sound ? 0 : 1) << "cues " << cues;
      if (*sound) continue;
      ASSERT_NE(card, nullptr);
      EXPECT_EQ(card->tones.front().hz, 100);
    }
  }
}

// A sound card that cannot be opened is asked for once; the cues after it
// are silent without trying again.
TEST(OnDemandSpeakerTest, AFailedOpenIsNotRetried) {
  int opens = 0;
  OnDemandSpeaker speaker([&]() -> std::unique_ptr<Speaker> {
    ++opens;
    return nullptr;
  });
  speaker.Hold(10);
  speaker.ToneStop();
  EXPECT_EQ(opens, 0) << "pauses and stops before any tone open nothing";
  speaker.ToneStart(440);
  speaker.Hold(10);
  speaker.ToneStop();
  speaker.ToneStart(880);
  EXPECT_EQ(opens, 1);
}

}  // namespace
}  // namespace quire::testing
