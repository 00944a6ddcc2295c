// Key and mouse input: the pointing-stick thresholds, buttons, typed-ahead
// keys, and the waits built on them.
#include "toolkit/input.h"

#include "console/keyboard.h"
#include "test_support.h"
#include "toolkit/mouse.h"

namespace quire::testing {
namespace {

class InputTest : public ConsoleTest {};

TEST_F(InputTest, KeysTypedAheadAreDiscardedAndExtendedKeysLeaveTheirScanCode) {
  backend.Key('a');  // typed ahead
  backend.Type('b');
  EXPECT_EQ(ReadInput(), 'b');
  backend.TypeExtended(72);
  EXPECT_EQ(ReadInput(), 0);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(TakeKey(), 72);
}

TEST_F(InputTest, PointerMovementThresholdsAndButtons) {
  backend.set_mouse_present(true);
  struct Case {
    int dx, dy;
    uint16_t buttons;
    uint8_t expected;
  } cases[] = {
      {9, 0, 0, NavRight},  {-9, 0, 0, NavLeft},   {0, 9, 0, NavDown},
      {0, -9, 0, NavUp},    {80, 50, 0, NavDown},  // a diagonal gives the vertical code
      {-20, -20, 0, NavUp}, {0, 0, 1, NavAccept},  {0, 0, 2, NavCancel},
      {0, 0, 3, NavCancel}, {30, 0, 1, NavAccept},  // a button wins over a movement seen in the same poll
  };
  for (const Case& c : cases) {
    backend.MoveMouse(c.dx, c.dy, c.buttons);
    EXPECT_EQ(ReadInput(), c.expected) << c.dx << "," << c.dy << " buttons " << c.buttons;
    backend.SetButtons(0);  // released before the next read
  }
}

TEST_F(InputTest, MovementsAtTheThresholdGiveNothing) {
  backend.set_mouse_present(true);
  // 328, 312, 108 and 92 are no movement; the poll goes on until the key.
  for (auto [dx, dy] : {std::pair{8, 0}, {-8, 0}, {0, 8}, {0, -8}}) {
    backend.MoveMouse(dx, dy);
    backend.Type('k');
    EXPECT_EQ(ReadInput(), 'k') << dx << "," << dy;
  }
}

TEST_F(InputTest, MovementAddsUpFromTheMiddleSinceTheRead) {
  backend.set_mouse_present(true);
  backend.MoveMouse(5, 0);
  backend.MoveMouse(4, 0);  // 329: the sum crosses the threshold
  EXPECT_EQ(ReadInput(), NavRight);
  EXPECT_EQ(backend.mouse_calls(4), 1);  // re-centred once, at the start
}

TEST_F(InputTest, AButtonPressedWhileAKeyWaitsGivesTheKey) {
  backend.set_mouse_present(true);
  backend.SetButtons(1);
  backend.Key('x', 1);  // arrives while the reading that sees the button is made
  EXPECT_EQ(ReadInput(), 'x');
}

TEST_F(InputTest, AHeldButtonIsReportedOnce) {
  backend.set_mouse_present(true);
  backend.SetButtons(1);
  EXPECT_EQ(ReadInput(), NavAccept);
  EXPECT_TRUE(LeftButtonDown);
  // Still held at the next read: it waits for the release, then a new event.
  backend.SetButtons(1);
  backend.SetButtons(0);
  backend.Type('n');
  EXPECT_EQ(ReadInput(), 'n');
}

TEST_F(InputTest, WaitKeyIgnoresMovementAndEndsOnAButton) {
  backend.set_mouse_present(true);
  backend.MoveMouse(40, 0);
  backend.MoveMouse(0, 40);
  backend.SetButtons(1);
  WaitKey();
  EXPECT_EQ(InputText.length(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(InputText[0]), NavAccept);
  EXPECT_EQ(CurrentKey, NoKey);
}

TEST_F(InputTest, FlushInputDropsWaitingKeysAndSetsNoKey) {
  backend.Keys("abc");
  FlushInput();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(CurrentKey, NoKey);
  FlushInput();
  EXPECT_EQ(CurrentKey, NoKey);
  EXPECT_EQ(backend.mouse_calls(3), 0);  // no mouse, no driver calls
}

TEST_F(InputTest, WaitButtonsUpReadsOnlyWhileAButtonWasDown) {
  backend.set_mouse_present(true);
  WaitButtonsUp();
  EXPECT_EQ(backend.mouse_calls(3), 0);
  backend.SetButtons(2);
  backend.SetButtons(2);
  backend.SetButtons(0);
  ReadMouse();
  WaitButtonsUp();
  EXPECT_EQ(backend.mouse_calls(3), 3);
  EXPECT_FALSE(RightButtonDown);
}

// A press whose release the terminal never sends (lost to a focus change or
// a drag off the window): the next read waits for the release no longer
// than a key or half a second, and the held button gives no second answer.
TEST_F(InputTest, APressWhoseReleaseNeverComesEndsTheWaitOnAKeyOrByItself) {
  backend.set_mouse_present(true);
  struct Case {
    const char* name;
    uint16_t held;
    void (*then)(HeadlessBackend&);
    KeyCode expected;
    uint16_t given_up;  // the buttons the wait stopped waiting for
  } cases[] = {
      {"the release comes", 1, [](HeadlessBackend& b) { b.SetButtons(0), b.Type('k'); }, 'k', 0},
      {"the release comes late, but in time", 1,
       [](HeadlessBackend& b) { b.Idle(300), b.Idle(150), b.SetButtons(0), b.Type('k'); }, 'k', 0},
      {"a key comes instead: it is the answer", 1, [](HeadlessBackend& b) { b.Type('k'); }, 'k', 1},
      {"an extended key", 2, [](HeadlessBackend& b) { b.TypeExtended(72); }, 0, 2},
      {"nothing for 600 ms, then a movement", 1, [](HeadlessBackend& b) { b.Idle(600), b.MoveMouse(20, 0); }, NavRight,
       1},
      {"both held, nothing, then a key", 3, [](HeadlessBackend& b) { b.Idle(600), b.Type('z'); }, 'z', 3},
      {"given up on, released, then pressed anew", 1,
       [](HeadlessBackend& b) { b.Idle(600), b.SetButtons(0), b.SetButtons(1); }, NavAccept, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonsGivenUp = 0;
    backend.SetButtons(c.held);
    EXPECT_EQ(ReadInput(), c.held == 1 ? NavAccept : NavCancel);
    const uint64_t pressed_at = backend.NowMs();
    c.then(backend);
    // The release, where it comes, clears what was given up; so the last
    // case's new press is held once more.
    const KeyCode code = ReadInput();
    EXPECT_EQ(code, c.expected);
    if (c.expected != NavAccept) {
      EXPECT_EQ(ButtonsGivenUp, c.given_up);
    }
    if (c.given_up == 0) {
      EXPECT_LT(backend.NowMs() - pressed_at, static_cast<uint64_t>(ButtonReleaseWaitMs));
    }
    if (code == 0) {
      EXPECT_EQ(TakeKey(), 72);
    }
    EXPECT_TRUE(backend.script_empty());
    // Released before the next case.
    backend.SetButtons(0);
    ReadMouse();
  }
}

TEST_F(InputTest, FlushInputWithALostReleaseEndsOnAKeyAndDropsIt) {
  backend.set_mouse_present(true);
  backend.SetButtons(1);
  EXPECT_EQ(ReadInput(), NavAccept);
  backend.Type('k');
  backend.Type('j');
  FlushInput();
  // The first key ended the wait and was dropped with the pending input;
  // the next is the next answer, not a second click.
  EXPECT_EQ(CurrentKey, NoKey);
  EXPECT_EQ(ReadInput(), 'j');
}

TEST_F(InputTest, FlushInputWithALostReleaseEndsByItselfAfterHalfASecond) {
  backend.set_mouse_present(true);
  backend.SetButtons(1);
  EXPECT_EQ(ReadInput(), NavAccept);
  const uint64_t start = backend.NowMs();
  backend.Idle(200);
  backend.Idle(200);
  backend.Idle(200);
  FlushInput();
  EXPECT_GE(backend.NowMs() - start, static_cast<uint64_t>(ButtonReleaseWaitMs));
  EXPECT_FALSE(LeftButtonDown);
  EXPECT_EQ(CurrentKey, NoKey);
  EXPECT_TRUE(backend.script_empty());
}

TEST_F(InputTest, KeysTypedBeforeAFlushDoNotCutItsWaitForTheRelease) {
  backend.set_mouse_present(true);
  backend.SetButtons(1);
  EXPECT_EQ(ReadInput(), NavAccept);
  backend.Key('a', backend.NowMs());  // typed ahead, waiting when the flush starts
  backend.Idle(100);
  backend.SetButtons(0);
  FlushInput();
  EXPECT_EQ(ButtonsGivenUp, 0);  // the release came and was waited for
  EXPECT_TRUE(backend.script_empty());
  EXPECT_FALSE(KeyWaiting());
}

}  // namespace
}  // namespace quire::testing
