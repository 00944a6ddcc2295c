// Soak: more than 100,000 seeded random keys drive the viewer over a chapter
// of a few thousand lines, headless on the fake clock. After every pass of
// the key loop the window must agree with the file, the read position must
// be where the window says, BottomLine must lie within its bounds, and the
// screen must show the page and the key help.
#include <random>

#include "console/keyboard.h"
#include "system/printer.h"
#include "toolkit/screen_stack.h"
#include "toolkit/state.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

struct SoakFailure {
  std::string what;
};

// Lines of 0..120 printable characters from a few words, "the" and
// "needle" among them; the last line has no line end.
std::string SoakChapter(std::mt19937& rng, int lines) {
  static const char* words[] = {"the", "needle", "Quire", "reader", "of", "a", "THE", "line", "x"};
  std::string s;
  for (int i = 1; i <= lines; ++i) {
    std::string line = std::to_string(i);
    const int len = static_cast<int>(rng() % 8 == 0 ? rng() % 121 : rng() % 60);
    while (static_cast<int>(line.size()) < len) line += std::string(" ") + words[rng() % 9];
    if (rng() % 15 == 0) line.clear();
    s += line;
    if (i < lines) s += (rng() % 20 == 0) ? "\r" : "\r\n";
  }
  return s;
}

class SoakTest : public ViewerTest {
 protected:
  static inline SoakTest* current = nullptr;
  long checked_passes = 0;
  int states_seen = 0;  // bit 0 Head, 1 Middle, 2 Tail

  static void CheckPass() {
    current->speaker.tones.clear();
    current->states_seen |= HasLaterText ? (HasEarlierText ? 2 : 1) : (HasEarlierText ? 4 : 0);
    const std::string fault = current->Fault();
    ++current->checked_passes;
    if (!fault.empty()) throw SoakFailure{fault};
  }

  std::string Fault() const {
    const std::string window = WindowFault();
    if (!window.empty()) return window;
    if (HasLaterText && (BottomLine < PageLines || BottomLine > ForwardMark)) return "BottomLine out of bounds";
    if (!HasLaterText && (BottomLine < std::min<int>(PageLines, LastLine) || BottomLine > LastLine)) {
      return "BottomLine out of bounds";
    }
    for (const int16_t c : {TextInk, TextPaper, BarInk, BarPaper}) {
      if (c < 0 || c > 15) return "colour out of range";
    }
    const int first = std::max(1, BottomLine - (PageLines - 1));
    for (int row = 1; row <= PageLines; ++row) {
      const int slot = first + row - 1;
      const std::string want = BottomLine >= 1 && slot <= BottomLine ? Padded(LineBuffer[slot].str()) : Padded("");
      if (RowText(row) != want) return "row " + std::to_string(row) + " is not the page";
      if (AttrAt(1, row) != Attr(TextInk, TextPaper) || AttrAt(80, row) != Attr(TextInk, TextPaper)) {
        return "row " + std::to_string(row) + " not in the text colours";
      }
    }
    if (RowText(25) != Padded(KeyHelpRow)) {
      return "row 25 is not the key help";
    }
    if (AttrAt(1, 25) != Attr(BarInk, BarPaper) || AttrAt(80, 25) != Attr(BarInk, BarPaper)) {
      return "row 25 not in the bar colours";
    }
    const Region r = ActiveRegion();
    if (r.left != 1 || r.top != 1 || r.right != 80 || r.bottom != 24) return "region is not rows 1..24";
    if (ScreenDepth != 0) return "a box was left on the screen stack";
    return "";
  }
};

// One random key, weighted towards the keys that move the window.
void ScriptRandomKey(std::mt19937& rng, HeadlessBackend& keys, uint64_t& at) {
  const uint32_t gap = rng() % 10;
  at += gap == 0 ? 0 : gap < 3 ? rng() % 40 : 1000;
  const uint32_t pick = rng() % 1000;
  auto ext = [&](uint8_t scan) { keys.Extended(scan, at); };
  auto key = [&](uint8_t code) { keys.Key(code, at); };
  if (pick < 150) return ext(ScanPgDn);
  if (pick < 260) return ext(ScanPgUp);
  if (pick < 360) return ext(ScanDown);
  if (pick < 450) return ext(ScanUp);
  if (pick < 480) return ext(ScanHome);
  if (pick < 510) return ext(ScanEnd);
  if (pick < 560) return key("hHiIgGoOjJ"[rng() % 10]);
  if (pick < 600) return key("\x05\x18\x12\x0b\x11"[rng() % 5]);  // Ctrl-E X R K Q
  if (pick < 640) return key(static_cast<uint8_t>('1' + rng() % 9));
  if (pick < 660) return key('s');
  if (pick < 680) return key(13);
  if (pick < 690) return key('p');
  if (pick < 710) return key("yYnN"[rng() % 4]);
  if (pick < 720) return key('t');
  if (pick < 735) return ext(ScanF1);
  if (pick < 800) return ext(static_cast<uint8_t>(ScanF3 + rng() % 8));
  if (pick < 830) return ext(rng() % 2 ? ScanLeft : ScanRight);
  if (pick < 834) return key(27);
  if (pick < 836) return key('q');
  if (pick < 850) return ext(static_cast<uint8_t>(rng() % 256));
  return key(static_cast<uint8_t>(rng() % 256));
}

TEST_F(SoakTest, HundredThousandRandomKeys) {
  std::mt19937 rng(20240611);
  Chapter(SoakChapter(rng, 3100));
  PrinterChannel.Open("/dev/null");
  uint64_t at = 0;
  for (int i = 0; i < 100000; ++i) ScriptRandomKey(rng, backend, at);

  current = this;
  ViewerPassHook = &CheckPass;
  int views = 0;
  bool script_ended = false;
  while (!script_ended) {
    ASSERT_TRUE(ChapterFile.Open("CHAP.TXT"));
    ShowWhileLoading = 1;
    CurrentKey = NoKey;
    ++views;
    try {
      ViewChapter(view);
    } catch (const ScriptExhausted&) {
      script_ended = true;
      break;
    } catch (const SoakFailure& f) {
      FAIL() << f.what << " after pass " << checked_passes << " (view " << views << "), BottomLine " << BottomLine
             << ", LastLine " << LastLine << ", BufferEndLine " << BufferEndLine;
    }
    EXPECT_FALSE(ChapterFile.is_open());
    EXPECT_NE(CurrentKey, 27);
  }
  // The run went through many views and every state of the window.
  EXPECT_GT(checked_passes, 40000);
  EXPECT_GT(views, 10);
  EXPECT_EQ(states_seen, 7);
}

}  // namespace
}  // namespace quire::testing
