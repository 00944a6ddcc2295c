// The viewer's keys: a table of key, starting position and the page that
// follows; the colour keys with their wrapping; both exits; the End walk and
// the slide checks with the keys they drain; empty and binary chapters.
#include "console/keyboard.h"
#include "toolkit/state.h"
#include "viewer/viewer.h"
#include "viewer_fixture.h"

namespace quire::testing {
namespace {

constexpr uint8_t CtrlC = 3, CtrlE = 5, CtrlF = 6, CtrlK = 11, CtrlQ = 17, CtrlR = 18, CtrlX = 24, Esc = 27;

struct KeyCase {
  const char* name;
  int lines;
  std::vector<K> before;  // keys that set up the starting position
  std::vector<K> keys;    // the keys under test (one command)
  int bottom;             // BottomLine after the command's pass
  int first_line;         // file line on row 1 after it
};

class ViewerKeys : public ViewerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ViewerKeys, KeyMovesThePage) {
  const KeyCase& c = GetParam();
  SoundOn = false;
  Chapter(NumberedLines(c.lines));
  for (const K& k : c.before) Press({k});
  for (const K& k : c.keys) Press({k});
  Press({C(Esc)});
  View();
  ASSERT_GE(passes.size(), 2u);
  const PassSnapshot& s = Pass(passes.size() - 2);
  EXPECT_EQ(s.bottom, c.bottom);
  const int count = std::min(24, c.lines - c.first_line + 1);
  ExpectPage(s, c.first_line, count);
  EXPECT_EQ(s.rows[24], Padded(KeyHelpRow));
}

const std::vector<K> None;
const std::vector<K> ToLine48 = {X(ScanPgDn), X(ScanDown)};  // BottomLine 48

std::vector<K> Repeat(std::vector<K> keys, K k, int n) {
  for (int i = 0; i < n; ++i) keys.push_back(k);
  return keys;
}
// 16 pages down reach file line 392, slot 92 after the slide; two pages up
// and 21 lines up put BottomLine on slot 25 (file line 325).
const std::vector<K> ToSlot25OfMiddle = Repeat(Repeat(Repeat({}, X(ScanPgDn), 16), X(ScanPgUp), 2), X(ScanUp), 21);

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewerKeys,
    ::testing::Values(
        // A chapter of 10 lines never moves.
        KeyCase{"TenLinesDown", 10, None, {X(ScanDown)}, 10, 1},
        KeyCase{"TenLinesPgUp", 10, None, {X(ScanPgUp)}, 10, 1},
        KeyCase{"TenLinesHome", 10, None, {X(ScanHome)}, 10, 1}, KeyCase{"TenLinesEnd", 10, None, {X(ScanEnd)}, 10, 1},
        KeyCase{"TwentyFourLinesDown", 24, None, {X(ScanDown)}, 24, 1},
        KeyCase{"TwentyFiveLinesDown", 25, None, {X(ScanDown)}, 25, 2},
        KeyCase{"TwentyFiveLinesDownUp", 25, {X(ScanDown)}, {X(ScanUp)}, 24, 1},
        KeyCase{"TwentyFiveLinesPgDn", 25, None, {X(ScanPgDn)}, 25, 2},
        KeyCase{"PgDnIs23Lines", 100, None, {X(ScanPgDn)}, 47, 24},
        KeyCase{"PgDnStopsAtTheEnd", 60, {X(ScanPgDn)}, {X(ScanPgDn)}, 60, 37},
        KeyCase{"PgUpFrom48", 100, ToLine48, {X(ScanPgUp)}, 25, 2},
        KeyCase{"PgUpFrom47", 100, {X(ScanPgDn)}, {X(ScanPgUp)}, 24, 1},
        KeyCase{"UpAtTheTop", 100, None, {X(ScanUp)}, 24, 1},
        KeyCase{"HomeFromLine48", 100, ToLine48, {X(ScanHome)}, 24, 1},
        KeyCase{"EndOf100", 100, None, {X(ScanEnd)}, 100, 77},
        // End of exactly 400 lines slides once and shows lines 377..400.
        KeyCase{"EndOf400", 400, None, {X(ScanEnd)}, 100, 377},
        KeyCase{"EndOf1000", 1000, None, {X(ScanEnd)}, 100, 977},
        // Letters in either case, and the control-key aliases.
        KeyCase{"LetterH", 100, ToLine48, {C('h')}, 47, 24}, KeyCase{"LetterI", 100, ToLine48, {C('I')}, 25, 2},
        KeyCase{"LetterG", 100, ToLine48, {C('g')}, 24, 1}, KeyCase{"LetterO", 100, None, {C('o')}, 100, 77},
        KeyCase{"CtrlE", 100, ToLine48, {C(CtrlE)}, 47, 24}, KeyCase{"CtrlX", 100, None, {C(CtrlX)}, 25, 2},
        KeyCase{"CtrlR", 100, ToLine48, {C(CtrlR)}, 25, 2},
        KeyCase{"CtrlKThenQ", 100, None, {C(CtrlK), C('q')}, 47, 24},
        KeyCase{"CtrlKThenP", 100, None, {C(CtrlK), C('p')}, 25, 2},
        KeyCase{"CtrlKThenUp", 100, ToLine48, {C(CtrlK), X(ScanUp)}, 47, 24},
        KeyCase{"CtrlQThenH", 100, ToLine48, {C(CtrlQ), C('H')}, 47, 24},
        KeyCase{"CtrlQThenR", 100, ToLine48, {C(CtrlQ), C('r')}, 24, 1},
        KeyCase{"CtrlQThenCtrlR", 100, ToLine48, {C(CtrlQ), C(CtrlR)}, 24, 1},
        KeyCase{"CtrlQThenC", 100, None, {C(CtrlQ), C('c')}, 100, 77},
        KeyCase{"CtrlQThenCtrlC", 100, None, {C(CtrlQ), C(CtrlC)}, 100, 77},
        KeyCase{"CtrlKThenCtrlQThenC", 100, None, {C(CtrlK), C(CtrlQ), C('C')}, 100, 77},
        // Keys that match nothing only redraw.
        KeyCase{"F2DoesNothing", 100, ToLine48, {X(60)}, 48, 25},
        KeyCase{"InsDoesNothing", 100, ToLine48, {X(ScanIns)}, 48, 25},
        KeyCase{"LetterZDoesNothing", 100, ToLine48, {C('z')}, 48, 25},
        KeyCase{"CtrlKThenZDoesNothing", 100, ToLine48, {C(CtrlK), C('z')}, 48, 25},
        // Up with BottomLine 24 in a window with earlier text: the page stays
        // and the window slides back; the next Up shows the line before.
        KeyCase{"UpAtWindowTopSlidesBack", 1000, ToSlot25OfMiddle, {X(ScanUp)}, 324, 301},
        KeyCase{"UpAfterSlideBack", 1000, ToSlot25OfMiddle, {X(ScanUp), X(ScanUp)}, 323, 300}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(ViewerTest, WalkingForwardSlidesPast375AndKeepsThePage) {
  SoundOn = false;
  Chapter(NumberedLines(1000));
  for (int i = 0; i < 16; ++i) Press({X(ScanPgDn)});
  Press({C(Esc)});
  View();
  // Page 16 ends on file line 24 + 16 * 23 = 392, slot 392 before the slide.
  const PassSnapshot& s = Pass(15);
  EXPECT_EQ(s.bottom, 92);
  EXPECT_EQ(s.buffer_end, 700);
  ExpectPage(s, 369, 24);
  EXPECT_EQ(Pass(14).bottom, 369) << "no slide while BottomLine is 375 or less";
}

TEST_F(ViewerTest, ColourKeysStepAndWrap) {
  struct Case {
    const char* name;
    uint8_t scan;
    int16_t* colour;
    int16_t from, to;
  };
  const Case cases[] = {
      {"Left", ScanLeft, &TextPaper, 0, 15}, {"F3", ScanF3, &TextPaper, 3, 2}, {"Right", ScanRight, &TextPaper, 15, 0},
      {"F4", ScanF4, &TextPaper, 1, 2},      {"F5", ScanF5, &TextInk, 0, 15},  {"F6", ScanF6, &TextInk, 15, 0},
      {"F7", ScanF7, &BarPaper, 0, 15},      {"F8", ScanF8, &BarPaper, 15, 0}, {"F9", ScanF9, &BarInk, 0, 15},
      {"F10", ScanF10, &BarInk, 15, 0},
  };
  Chapter(NumberedLines(30));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ChapterFile.Open("CHAP.TXT"));
    TextInk = 15, TextPaper = 1, BarInk = 0, BarPaper = 15;
    *c.colour = c.from;
    passes.clear();
    Press({X(c.scan), C(Esc)});
    View();
    EXPECT_EQ(*c.colour, c.to);
    // The page and the status row show the new colours, the bar steady.
    ExpectScreenPage(1, 24);
    ExpectStatusLine();
  }
}

TEST_F(ViewerTest, SoundKeyTogglesAfterItsOwnClick) {
  Chapter(NumberedLines(30));
  Press({C('t'), C('z'), C('T'), C('z'), C(Esc)});
  View();
  auto clicks = [&] {
    int n = 0;
    for (const auto& t : speaker.tones) n += t.hz == 200 && t.length_ms == 10;
    return n;
  };
  // t clicks (sound on), z silent, T silent (sound was off), z clicks, Esc clicks.
  EXPECT_EQ(clicks(), 3);
  EXPECT_TRUE(SoundOn);
}

TEST_F(ViewerTest, EscLeavesAfterDrawingThePageOnceMore) {
  Chapter(NumberedLines(100));
  Press({X(ScanPgDn)});
  Press({C(Esc)});
  backend.Key('z', next_key_ms + 5);  // typed during Esc's click: flushed on the way out
  ViewChapter(view);
  EXPECT_EQ(CurrentKey, NoKey);
  EXPECT_FALSE(ChapterFile.is_open());
  EXPECT_TRUE(backend.script_empty());
  ASSERT_EQ(passes.size(), 2u);
  ExpectScreenPage(24, 24);
  ExpectStatusLine();
}

TEST_F(ViewerTest, TwoKeyExitsAndEscAfterPrefix) {
  for (const std::vector<K>& keys : {std::vector<K>{C(CtrlK), C('x')}, std::vector<K>{C(CtrlK), C('X')},
                                     std::vector<K>{C(CtrlK), C(CtrlX)}, std::vector<K>{C(CtrlK), C(Esc)}}) {
    Chapter(NumberedLines(30));
    for (const K& k : keys) Press({k});
    ViewChapter(view);
    EXPECT_EQ(CurrentKey, NoKey);
    EXPECT_FALSE(ChapterFile.is_open());
  }
}

TEST_F(ViewerTest, QLeavesAtOnceWithoutDrawingOrFlushing) {
  Chapter(NumberedLines(100));
  Press({X(ScanPgDn), C('q')});
  AlsoNow({C('z')});  // still waiting afterwards: Q does not flush
  ViewChapter(view);
  EXPECT_EQ(CurrentKey, 'Q');
  EXPECT_FALSE(ChapterFile.is_open());
  ASSERT_EQ(passes.size(), 1u) << "the Q pass ends before the hook";
  EXPECT_FALSE(backend.script_empty());
  ExpectScreenPage(24, 24);  // the page of the pass before
}

// Esc typed while the End walk slides is drained into CurrentKey: the walk
// completes, its last page is drawn and the viewer leaves. With no slide in
// the walk the Esc is still waiting at the next pass and is flushed.
TEST_F(ViewerTest, EscTypedDuringTheEndWalk) {
  SoundOn = false;
  Chapter(NumberedLines(1000));
  Press({X(ScanEnd)});
  AlsoNow({C(Esc)});
  ViewChapter(view);
  EXPECT_EQ(CurrentKey, NoKey);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(Pass(0).key, Esc);
  ExpectPage(Pass(0), 977, 24);

  Chapter(NumberedLines(300));
  passes.clear();
  Press({X(ScanEnd)});
  AlsoNow({C(Esc)});
  Press({C('q')});
  ViewChapter(view);
  EXPECT_EQ(CurrentKey, 'Q') << "the Esc was flushed, the viewer went on to Q";
  ExpectPage(Pass(0), 277, 24);
}

// A digit drained by a slide of the End walk starts autoscroll in the same
// pass; J drained shows the help.
TEST_F(ViewerTest, KeyDrainedByTheEndWalkActsInTheSamePass) {
  SoundOn = false;
  Chapter(NumberedLines(1000));
  Press({X(ScanEnd)});
  AlsoNow({C('J')});
  Press({C('z'), C(Esc)});  // closes the help; then Esc
  View();
  ASSERT_EQ(passes.size(), 2u);
  ExpectPage(Pass(0), 977, 24);
  EXPECT_TRUE(backend.script_empty());
}

TEST_F(ViewerTest, EmptyChapterStaysBlank) {
  Chapter("");
  Press({X(ScanDown), X(ScanUp), X(ScanPgDn), X(ScanPgUp), X(ScanHome), X(ScanEnd), C(Esc)});
  View();
  ASSERT_EQ(passes.size(), 7u);
  for (const PassSnapshot& s : passes) {
    EXPECT_EQ(s.bottom, 0);
    for (int row = 0; row < 24; ++row) EXPECT_EQ(s.rows[row], Padded(""));
  }
  ExpectStatusLine();
  EXPECT_EQ(speaker.tones.front().hz, 1000) << "the view opens with the found chime";
}

// A chapter of binary bytes: every byte that is not a control of the
// console stands in its cell as it is; 7 rings, 8 steps back, 10 goes down.
TEST_F(ViewerTest, BinaryBytesShowInTheCells) {
  std::string line1, line2, line3;
  for (int b = 0; b < 128; ++b) {
    if (b == 7 || b == 8 || b == 10 || b == 13 || b == 26) continue;
    (b < 64 ? line1 : line2).push_back(static_cast<char>(b));
  }
  for (int b = 128; b < 256; ++b) line3.push_back(static_cast<char>(b));
  const std::string line4 = "AB\bC\aD";
  const std::string line5 = "ab\ncd";
  Chapter(line1 + "\r\n" + line2 + "\r\n" + line3 + "\r\n" + line4 + "\r\n" + line5 + "\r\nlast\r\n");
  Press({C(Esc)});
  View();
  EXPECT_EQ(RowText(1), Padded(line1));
  EXPECT_EQ(RowText(2), Padded(line2));
  EXPECT_EQ(RowText(3), line3.substr(0, 79) + " ");
  EXPECT_EQ(RowText(4), Padded("ACD"));
  EXPECT_GE(backend.bells(), 1);
  EXPECT_EQ(RowText(5), Padded("ab"));
  EXPECT_EQ(RowText(6), Padded("  cd"));
  EXPECT_EQ(RowText(7), Padded("last"));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(AttrAt(c, 3), Attr(15, 1));
}

TEST_F(ViewerTest, AltDigitScanCodeStartsAutoscroll) {
  SoundOn = false;
  Chapter(NumberedLines(100));
  Press({X(49)});                                  // Alt+N: scan code 49, the code of digit 1
  backend.Key('x', next_key_ms + 5000 * 2 + 100);  // two lines at 5 s a line
  next_key_ms += 11000;
  Press({C(Esc)});
  View();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(Pass(0).bottom, 27);
  ExpectPage(Pass(0), 4, 24);
}

}  // namespace
}  // namespace quire::testing
