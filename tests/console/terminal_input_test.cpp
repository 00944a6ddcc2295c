// What the terminal sends, on a clock the test moves: pastes as one event
// with their quiet-time end, and clicks ended before a read dropped.
#include "console/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quire {
namespace {

std::vector<int> Keys(TerminalInput& input) {
  std::vector<int> keys;
  while (input.HasKey()) keys.push_back(input.PopKey());
  return keys;
}

// The paste's text once the program waits, or "(none)".
std::string PasteAtWait(TerminalInput& input) {
  if (!input.ReleasePaste()) return "(none)";
  EXPECT_EQ(Keys(input), (std::vector<int>{0, ScanPaste}));
  std::string text;
  EXPECT_TRUE(input.TakePaste(&text));
  return text;
}

// A resize waits behind the keys before it, once for changes that come
// together, and again for one after the program has read it.
TEST(TerminalInput, AResizeIsOneKeyAfterTheKeysBeforeIt) {
  TerminalInput input(true);
  input.Append("x\x1b[A", 0);
  input.Decode(1);
  input.AddResize();
  input.AddResize();
  input.Append("y", 2);
  input.Decode(3);
  EXPECT_EQ(Keys(input), (std::vector<int>{'x', 0, ScanUp, 0, ScanResize, 'y'}));
  input.AddResize();
  EXPECT_EQ(Keys(input), (std::vector<int>{0, ScanResize}));
}

TEST(TerminalInput, APasteIsOneEventKeptToItsLimitAndDroppedUnlessAccepted) {
  TerminalInput input(true);
  input.AcceptPaste(true);
  // Arriving in pieces, keys after it in the same read.
  input.Append("\x1b[200~hello ", 0);
  input.Decode(1);
  EXPECT_EQ(PasteAtWait(input), "(none)");  // not finished yet
  input.Append("world\x1b[201~q\r", 2);
  input.Decode(3);
  // Keys that came after it come after it.
  std::string text;
  EXPECT_TRUE(input.ReleasePaste());
  EXPECT_EQ(Keys(input), (std::vector<int>{0, ScanPaste, 'q', '\r'}));
  EXPECT_TRUE(input.TakePaste(&text));
  EXPECT_EQ(text, "hello world");
  EXPECT_FALSE(input.ReleasePaste());  // announced once
  // Keys that came before it come first.
  input.Append("k\x1b[200~ab\x1b[201~", 4);
  input.Decode(4);
  EXPECT_FALSE(input.ReleasePaste());
  EXPECT_EQ(input.PopKey(), 'k');
  EXPECT_EQ(PasteAtWait(input), "ab");

  input.Append("\x1b[200~" + std::string(10000, 'x') + "\x1b[201~", 10);
  input.Decode(10);
  EXPECT_EQ(PasteAtWait(input), std::string(TerminalInput::PasteKeep, 'x'));

  input.AcceptPaste(false);
  input.Append("\x1b[200~dropped\x1b[201~k", 20);
  input.Decode(20);
  EXPECT_EQ(Keys(input), std::vector<int>{'k'});
  EXPECT_EQ(PasteAtWait(input), "(none)");
  input.AcceptPaste(true);
  EXPECT_EQ(PasteAtWait(input), "(none)");  // not kept for later either
}

TEST(TerminalInput, AnUnendedPasteEndsAfterTheQuietTime) {
  constexpr uint64_t quiet = TerminalInput::PasteQuietMs;
  struct Case {
    const char* what;
    std::string more;  // sent after the quiet time
    uint64_t more_at;
    std::vector<int> keys;
  } cases[] = {
      {"nothing more", "", 0, {}},
      {"Ctrl-C and an arrow after it", "\x03\x1b[A", quiet + 50, {3, 0, 72}},
      {"a key long after it", "k", 5000, {'k'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalInput input(true);
    input.AcceptPaste(true);
    input.Append("\x1b[200~abc", 0);
    input.Decode(1);
    // A wait wakes when the quiet time is up.
    EXPECT_GT(input.EscWaitMs(1), 0);
    EXPECT_LE(input.EscWaitMs(1), static_cast<int>(quiet));
    input.Decode(quiet - 1);
    EXPECT_EQ(PasteAtWait(input), "(none)");
    if (!c.more.empty()) {
      input.Append(c.more, c.more_at);
      input.Decode(c.more_at + EscTimeoutMs);
    } else {
      input.Decode(quiet);
    }
    EXPECT_EQ(Keys(input), c.keys);
    EXPECT_EQ(PasteAtWait(input), "abc");
    EXPECT_EQ(input.EscWaitMs(c.more_at + 1000), -1);
  }
}

// A click whose press and release both came before the read began (the
// set-position call that starts it) is dropped, as keys typed ahead are;
// one made after it is seen once, and a button still held stays down.
TEST(TerminalInput, AClickEndedBeforeTheReadIsDropped) {
  TerminalInput input(true);
  MouseRegisters regs;
  input.Append("\x1b[<0;40;12M\x1b[<0;40;12m", 0);
  input.Decode(0);
  input.SetMousePosition(320, 100);
  input.ReadMouse(regs);
  EXPECT_EQ(regs.bx, 0);

  input.Append("\x1b[<2;40;12M\x1b[<2;40;12m", 10);
  input.Decode(10);
  input.ReadMouse(regs);
  EXPECT_EQ(regs.bx, 2);
  input.ReadMouse(regs);
  EXPECT_EQ(regs.bx, 0);

  input.Append("\x1b[<0;40;12M", 20);  // pressed, still held
  input.Decode(20);
  input.SetMousePosition(320, 100);
  input.ReadMouse(regs);
  EXPECT_EQ(regs.bx, 1);
}

}  // namespace
}  // namespace quire
