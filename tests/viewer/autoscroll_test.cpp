// Autoscroll on the fake clock: the nine tick lengths, a line every ten
// ticks, keys that change the speed or stop it, the end of the chapter and
// the slide past slot 375.
#include "viewer/autoscroll.h"
#include "console/keyboard.h"
#include "toolkit/state.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

struct SpeedCase {
  uint8_t digit;
  int delay;
};

class Speeds : public ViewerTest, public ::testing::WithParamInterface<SpeedCase> {};

// The first line moves as soon as the digit is read, then one every ten
// ticks; a key arriving during a tick ends the wait at that tick's end.
TEST_P(Speeds, LineEveryTenTicks) {
  const SpeedCase& c = GetParam();
  SoundOn = false;
  Chapter(NumberedLines(200));
  Press({C(c.digit)});
  const uint64_t start = next_key_ms;
  // Due half a tick into the first tick after the fourth line.
  backend.Key('x', start + 30 * c.delay + c.delay / 2);
  next_key_ms += 1000000;
  Press({C(27)});
  View();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(ScrollDelay, c.delay);
  EXPECT_EQ(Pass(0).bottom, 24 + 4);
  EXPECT_EQ(Pass(0).now_ms, start + 31 * c.delay) << "the key is seen after the tick it came in";
  ExpectPage(Pass(0), 5, 24);
  EXPECT_EQ(Pass(0).key, NoKey);
}

INSTANTIATE_TEST_SUITE_P(Digits, Speeds,
                         ::testing::Values(SpeedCase{'1', 500}, SpeedCase{'2', 250}, SpeedCase{'3', 120},
                                           SpeedCase{'4', 60}, SpeedCase{'5', 30}, SpeedCase{'6', 15},
                                           SpeedCase{'7', 8}, SpeedCase{'8', 4}, SpeedCase{'9', 2}),
                         [](const ::testing::TestParamInfo<SpeedCase>& info) {
                           return std::string("Digit") + static_cast<char>(info.param.digit);
                         });

// With sound on each line clicks (10 ms) before its ten ticks.
TEST_F(ViewerTest, ClickPerLineAddsToThePeriod) {
  Chapter(NumberedLines(200));
  ShowWhileLoading = 0;
  Press({C('5')});
  const uint64_t start = next_key_ms;
  backend.Key('x', start + 10 + 3 * 310 + 5);  // during the first tick after line 4
  next_key_ms += 100000;
  Press({C(27)});
  View();
  EXPECT_EQ(Pass(0).bottom, 28);
  int clicks = 0;
  for (const auto& t : speaker.tones) clicks += t.hz == 200 && t.length_ms == 10;
  // The digit's own click in the viewer, one per line, the Esc's click.
  EXPECT_EQ(clicks, 1 + 4 + 1);
  EXPECT_EQ(Pass(0).now_ms, start + 10 + 4 * 10 + 3 * 300 + 30);
}

TEST_F(ViewerTest, KeyAlreadyWaitingStopsAtOnceOrSetsTheSpeed) {
  SoundOn = false;
  Chapter(NumberedLines(200));
  Press({C('5')});
  AlsoNow({C('x')});
  Press({C('5')});
  AlsoNow({C('9')});
  backend.Key('x', next_key_ms + 30);  // speed 9: 20 ms a line, line 2 at +20
  next_key_ms += 1000;
  Press({C(27)});
  View();
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(Pass(0).bottom, 24) << "a waiting key: no line moves";
  EXPECT_EQ(Pass(1).bottom, 26) << "a waiting digit scrolls at its own speed";
  EXPECT_EQ(ScrollDelay, 2);
}

// A digit while scrolling sets the new speed and the next line moves at
// once; an extended key whose scan code is a digit's code does the same.
TEST_F(ViewerTest, DigitWhileScrollingChangesTheSpeed) {
  SoundOn = false;
  for (const K faster : {C('9'), X(57)}) {
    Chapter(NumberedLines(200));
    passes.clear();
    Press({C('1')});
    const uint64_t start = next_key_ms;
    KeyAt(faster, start + 100);       // during speed 1's first tick (500 ms)
    KeyAt(C('x'), start + 500 + 50);  // lines at 500, 520 and 540, then x
    next_key_ms += 10000;
    Press({C(27)});
    View();
    EXPECT_EQ(Pass(0).bottom, 24 + 1 + 3);
    EXPECT_EQ(ScrollDelay, 2);
  }
}

// Any other key stops the scrolling and is used up: Esc does not leave the
// viewer, P does not print, an extended key is taken whole.
TEST_F(ViewerTest, OtherKeysStopAndAreUsedUp) {
  SoundOn = false;
  Chapter(NumberedLines(200));
  for (const K stop : {C(27), C('p'), X(ScanUp)}) {
    Press({C('9')});
    KeyAt(stop, next_key_ms + 30);  // after the second line
  }
  Press({C('q')});
  View();
  EXPECT_EQ(CurrentKey, 'Q');
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(Pass(0).bottom, 26);
  EXPECT_EQ(Pass(1).bottom, 28);
  EXPECT_EQ(Pass(2).bottom, 30);
}

// At the chapter's end the page stands still and the click repeats once a
// period; a chapter shorter than a page never moves.
TEST_F(ViewerTest, AtTheEndThePageStandsAndClicks) {
  for (const int lines : {30, 10}) {
    SCOPED_TRACE(lines);
    Chapter(NumberedLines(lines));
    ShowWhileLoading = 0;
    speaker.tones.clear();
    passes.clear();
    Press({C('9')});
    const uint64_t start = next_key_ms + 10;  // after the digit's own click
    backend.Key('x', start + 5 * 30 + 5);     // periods of 10 + 20 ms: six clicks
    next_key_ms += 1000;
    Press({C(27)});
    View();
    EXPECT_EQ(Pass(0).bottom, lines);
    ExpectPage(Pass(0), lines == 30 ? 7 : 1, lines == 30 ? 24 : 10);
    int clicks = 0;
    for (const auto& t : speaker.tones) clicks += t.hz == 200 && t.length_ms == 10;
    EXPECT_EQ(clicks, 1 + 6 + 1);
  }
}

// Passing slot 375 slides the window on with no jump of the page.
TEST_F(ViewerTest, ScrollingPastSlot375Slides) {
  SoundOn = false;
  Chapter(NumberedLines(1000));
  Press({C('9')});
  backend.Key('x', next_key_ms + 20 * 400 + 5);  // 401 lines
  next_key_ms += 100000;
  Press({C(27)});
  View();
  EXPECT_EQ(Pass(0).bottom, 125);
  EXPECT_EQ(Pass(0).buffer_end, 700);
  ExpectPage(Pass(0), 402, 24);
}

}  // namespace
}  // namespace quire::testing
