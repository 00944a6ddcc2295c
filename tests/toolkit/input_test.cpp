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

}  // namespace
}  // namespace quire::testing
