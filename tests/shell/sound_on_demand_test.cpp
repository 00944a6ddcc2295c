// The sound card is opened when a cue first sounds, never before: a book
// with "no sound", read and left, never opens it; a book with sound opens
// it once, for the opening sweep, and every tone reaches it.
#include "book_fixture.h"
#include "shell/startup.h"
#include "system/on_demand_speaker.h"
#include "test_support.h"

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

  TempDir dir;
  int opens = 0;
  RecordingSpeaker* card = nullptr;  // the speaker once opened
  OnDemandSpeaker on_demand{[this]() -> std::unique_ptr<Speaker> {
    ++opens;
    auto opened = std::make_unique<RecordingSpeaker>();
    card = opened.get();
    return opened;
  }};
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
