#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quire {
namespace {

// Marks a mouse report in a flattened event list.
constexpr int kMouse = -1;

// Every key code the bytes give, in order, with kMouse for each mouse report.
std::vector<int> Codes(const Decoded& decoded) {
  std::vector<int> codes;
  for (const InputEvent& e : decoded.events) {
    if (e.kind == InputEvent::Mouse) {
      codes.push_back(kMouse);
      continue;
    }
    for (int i = 0; i < e.key_count; ++i) codes.push_back(e.keys[i]);
  }
  return codes;
}

std::vector<int> Decode(std::string_view bytes, bool quiet = false, bool utf8 = true) {
  const Decoded decoded = DecodeAll(bytes, DecodeState{}, quiet, InputForm{.utf8 = utf8});
  EXPECT_EQ(decoded.consumed, bytes.size()) << "left undecoded in " << testing::PrintToString(bytes);
  return Codes(decoded);
}

struct Case {
  const char* terminal;
  std::string bytes;
  std::vector<int> codes;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.terminal << " " << testing::PrintToString(c.bytes);
}

// What each terminal sends for the keys the program uses, and the codes
// they must give: 0 then the PC scan code for keys without a character.
const std::vector<Case> kTerminalKeys = {
    // xterm, normal and application cursor mode, with modifiers.
    {"xterm", "\x1b[A", {0, 72}},
    {"xterm", "\x1b[B", {0, 80}},
    {"xterm", "\x1b[C", {0, 77}},
    {"xterm", "\x1b[D", {0, 75}},
    {"xterm", "\x1bOA", {0, 72}},
    {"xterm", "\x1bOB", {0, 80}},
    {"xterm", "\x1bOC", {0, 77}},
    {"xterm", "\x1bOD", {0, 75}},
    {"xterm", "\x1b[H", {0, 71}},
    {"xterm", "\x1b[F", {0, 79}},
    {"xterm", "\x1bOH", {0, 71}},
    {"xterm", "\x1bOF", {0, 79}},
    {"xterm", "\x1bOP", {0, 59}},
    {"xterm", "\x1bOQ", {0, 60}},
    {"xterm", "\x1bOR", {0, 61}},
    {"xterm", "\x1bOS", {0, 62}},
    {"xterm", "\x1b[15~", {0, 63}},
    {"xterm", "\x1b[17~", {0, 64}},
    {"xterm", "\x1b[18~", {0, 65}},
    {"xterm", "\x1b[19~", {0, 66}},
    {"xterm", "\x1b[20~", {0, 67}},
    {"xterm", "\x1b[21~", {0, 68}},
    {"xterm", "\x1b[2~", {0, 82}},
    {"xterm", "\x1b[3~", {0, 83}},
    {"xterm", "\x1b[5~", {0, 73}},
    {"xterm", "\x1b[6~", {0, 81}},
    {"xterm", "\x1b[1;5A", {0, 72}},
    {"xterm", "\x1b[1;2B", {0, 80}},
    {"xterm", "\x1b[1;3H", {0, 71}},
    {"xterm", "\x1b[1;2P", {0, 59}},
    {"xterm", "\x1b[1;5R", {0, 61}},
    {"xterm", "\x1b[15;5~", {0, 63}},
    {"xterm", "\x1b[6;3~", {0, 81}},
    {"xterm", "\x1bO5P", {0, 59}},
    {"xterm", "\x1bOM", {13}},
    {"xterm", "\x1b[Z", {0, 15}},
    // screen and tmux: Home and End as ESC [1~ and ESC [4~.
    {"tmux", "\x1b[1~", {0, 71}},
    {"tmux", "\x1b[4~", {0, 79}},
    {"tmux", "\x1bOA", {0, 72}},
    {"tmux", "\x1b[1;5D", {0, 75}},
    {"tmux", "\x1b[5~", {0, 73}},
    {"screen", "\x1b[4~", {0, 79}},
    {"screen", "\x1bOP", {0, 59}},
    {"screen", "\x1b[21~", {0, 68}},
    // The Linux console: F1..F5 as ESC [[A..E.
    {"linux", "\x1b[[A", {0, 59}},
    {"linux", "\x1b[[B", {0, 60}},
    {"linux", "\x1b[[C", {0, 61}},
    {"linux", "\x1b[[D", {0, 62}},
    {"linux", "\x1b[[E", {0, 63}},
    {"linux", "\x1b[17~", {0, 64}},
    {"linux", "\x1b[1~", {0, 71}},
    {"linux", "\x1b[4~", {0, 79}},
    {"linux", "\x1b[G", {}},  // keypad 5
    // rxvt: Home and End as ESC [7~ and [8~, F1..F4 as [11~..[14~,
    // shifted and controlled keys in $ ^ and lower-case finals, Alt as Esc.
    {"rxvt", "\x1b[7~", {0, 71}},
    {"rxvt", "\x1b[8~", {0, 79}},
    {"rxvt", "\x1b[11~", {0, 59}},
    {"rxvt", "\x1b[12~", {0, 60}},
    {"rxvt", "\x1b[13~", {0, 61}},
    {"rxvt", "\x1b[14~", {0, 62}},
    {"rxvt", "\x1b[a", {0, 72}},
    {"rxvt", "\x1b[b", {0, 80}},
    {"rxvt", "\x1bOc", {0, 77}},
    {"rxvt", "\x1bOd", {0, 75}},
    {"rxvt", "\x1b[2$", {0, 82}},
    {"rxvt", "\x1b[5^", {0, 73}},
    {"rxvt", "\x1b[11^", {0, 59}},
    {"rxvt", "\x1b[7@", {0, 71}},
    {"rxvt", "\x1b\x1b[A", {0, 72}},
    {"rxvt", "\x1b\x1bOB", {0, 80}},
    // Keys with a character code, the same everywhere.
    {"any", "a", {97}},
    {"any", "Z", {90}},
    {"any", "\r", {13}},
    {"any", "\t", {9}},
    {"any", "\x7f", {8}},
    {"any", "\x08", {8}},
    {"any", "\x01", {1}},
    {"any", "\x03", {3}},
    {"any", "\x1a", {26}},
    {"any", std::string(1, '\0'), {}},  // would pose as an extended key
    {"any", "\x1bn", {0, 49}},
    {"any", "\x1bm", {0, 50}},
    {"any", "\x1bN", {0, 49}},
    {"any",
     "\x1b"
     "1",
     {0, 120}},
    {"any",
     "\x1b"
     "0",
     {0, 129}},
    {"any", "\x1b.", {27, '.'}},
    {"any", "\x1b\r", {27, 13}},
    // Replies and reports the program never asks for mean nothing.
    {"any", "\x1b[?1;2c", {}},
    {"any", "\x1b[>0;136;0c", {}},
    {"any", "\x1b[I", {}},
    {"any", "\x1b[99~", {}},
};

class TerminalKeys : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalKeys, GiveTheirCodes) { EXPECT_EQ(Decode(GetParam().bytes), GetParam().codes); }

INSTANTIATE_TEST_SUITE_P(KeyDecoder, TerminalKeys, ::testing::ValuesIn(kTerminalKeys));

// A sequence cut anywhere is incomplete, not a run of keys; the rest of it
// finishes it.
TEST(KeyDecoder, CutSequencesWaitForTheirRest) {
  for (const Case& c : kTerminalKeys) {
    if (c.bytes[0] != '\x1b' || c.bytes.size() < 3) continue;
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      const Decoded head = DecodeAll(c.bytes.substr(0, cut), DecodeState{}, false);
      EXPECT_TRUE(head.events.empty()) << c << " cut at " << cut;
      EXPECT_EQ(head.consumed, 0u) << c << " cut at " << cut;
    }
  }
}

TEST(KeyDecoder, AltLetterGivesThePcScanCodeOfTheLetterKey) {
  // The letter keys' scan codes follow the rows of the PC keyboard.
  const std::pair<const char*, int> rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  int checked = 0;
  for (const auto& [letters, first] : rows) {
    for (int i = 0; letters[i]; ++i) {
      const std::string alt = std::string("\x1b") + letters[i];
      EXPECT_EQ(Decode(alt), (std::vector<int>{0, first + i})) << letters[i];
      ++checked;
    }
  }
  EXPECT_EQ(checked, 26);
}

// A terminal that holds a lone Esc back sends it with the next key typed,
// however much later: Esc then that key, where another terminal's same
// bytes are Alt with the key. Key sequences and mouse reports stay what
// they are.
TEST(KeyDecoder, AnEscHeldBackByTheTerminalIsEscThenTheNextKey) {
  struct HeldCase {
    std::string bytes;
    std::vector<int> held, plain;
  };
  const HeldCase cases[] = {
      {"\x1bp", {27, 'p'}, {0, 25}},
      {"\x1bN", {27, 'N'}, {0, 49}},
      {"\x1bm", {27, 'm'}, {0, 50}},
      {"\x1b"
       "5",
       {27, '5'},
       {0, 124}},
      {"\x1b-", {27, '-'}, {0, 130}},
      {"\x1b=", {27, '='}, {0, 131}},
      {"\x1b\x1b[A", {27, 0, 72}, {0, 72}},
      {"\x1b\x1bOP", {27, 0, 59}, {0, 59}},
      {"\x1b\x1b[M !!", {27, kMouse}, {kMouse}},
      {"\x1b\r", {27, 13}, {27, 13}},
      {"\x1b.", {27, '.'}, {27, '.'}},
      {"\x1b\xc3\xa9", {27, 130}, {27, 130}},
      {"\x1b[A", {0, 72}, {0, 72}},
      {"\x1bOP", {0, 59}, {0, 59}},
      {"\x1b[M !!", {kMouse}, {kMouse}},
      {"\x1b[<0;10;5M", {kMouse}, {kMouse}},
  };
  for (const HeldCase& c : cases) {
    const Decoded held = DecodeAll(c.bytes, DecodeState{}, false, InputForm{.esc_held = true});
    EXPECT_EQ(Codes(held), c.held) << testing::PrintToString(c.bytes);
    EXPECT_EQ(held.consumed, c.bytes.size()) << testing::PrintToString(c.bytes);
    EXPECT_EQ(Decode(c.bytes), c.plain) << testing::PrintToString(c.bytes);
  }
  // A lone Esc still waits for the rest of a sequence, and two settle as two.
  const InputForm held{.esc_held = true};
  EXPECT_EQ(DecodeAll("\x1b", DecodeState{}, false, held).consumed, 0u);
  EXPECT_EQ(Codes(DecodeAll("\x1b", DecodeState{}, true, held)), std::vector<int>{27});
  EXPECT_EQ(Codes(DecodeAll("\x1b\x1b", DecodeState{}, true, held)), (std::vector<int>{27, 27}));
}

TEST(KeyDecoder, SeveralKeysInOneReadComeOutInOrder) {
  EXPECT_EQ(Decode("a\x1b[A\r\x1bOPb\x7f"), (std::vector<int>{'a', 0, 72, 13, 0, 59, 'b', 8}));
}

TEST(KeyDecoder, LoneEscWaitsForQuietThenIsKey27) {
  const Decoded waiting = DecodeAll("\x1b", DecodeState{}, false);
  EXPECT_TRUE(waiting.events.empty());
  EXPECT_EQ(waiting.consumed, 0u);
  EXPECT_EQ(Decode("\x1b", true), std::vector<int>{27});
  EXPECT_EQ(Decode("\x1b\x1b", true), (std::vector<int>{27, 27}));
  // Keys typed after an Esc in the same read do not wait for it.
  EXPECT_EQ(Decode("x\x1b", true), (std::vector<int>{'x', 27}));
}

TEST(KeyDecoder, UnfinishedSequencesSettleWhenQuiet) {
  // ESC O alone is Alt+O; ESC [ alone is Esc then [ (Alt+[).
  EXPECT_EQ(Decode("\x1bO", true), (std::vector<int>{0, 24}));
  EXPECT_EQ(Decode("\x1b[", true), (std::vector<int>{27, '['}));
  // A broken sequence is noise: none of its bytes become keys.
  EXPECT_EQ(Decode("\x1b[1;5", true), std::vector<int>{});
  EXPECT_EQ(Decode("\x1b[<0;12", true), std::vector<int>{});
  EXPECT_EQ(Decode("\xc3", true), std::vector<int>{});
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCodePage437Byte) {
  const std::pair<std::string, std::vector<int>> cases[] = {
      {"\xc3\xa9", {130}},       // é
      {"\xc3\x87", {128}},       // Ç
      {"\xc3\x9f", {225}},       // ß
      {"\xce\xb2", {225}},       // Greek beta, drawn as the same glyph
      {"\xc2\xbd", {171}},       // ½
      {"\xe2\x96\x91", {176}},   // ░
      {"\xc2\xa0", {255}},       // no-break space
      {"\xe2\x82\xac", {}},      // € has no byte
      {"\xe6\x97\xa5", {}},      // 日
      {"\xf0\x9f\x98\x80", {}},  // an emoji
      // Glyphs that sit on control bytes must not act as Esc, Enter or ^A.
      {"\xe2\x86\x90", {}},  // ← (byte 27)
      {"\xe2\x99\xaa", {}},  // ♪ (byte 13)
      {"\xe2\x98\xba", {}},  // ☺ (byte 1)
      {"\xe2\x8c\x82", {}},  // ⌂ (byte 127)
      // Broken encodings give nothing and do not swallow what follows.
      {"\xff"
       "a",
       {'a'}},
      {"\xc3"
       "a",
       {'a'}},
      {"\xe0\x80\xaf", {}},  // overlong /
  };
  for (const auto& [bytes, codes] : cases) {
    EXPECT_EQ(Decode(bytes), codes) << testing::PrintToString(bytes);
  }
  const Decoded half = DecodeAll("\xe2\x96", DecodeState{}, false);
  EXPECT_TRUE(half.events.empty());
  EXPECT_EQ(half.consumed, 0u);
}

TEST(KeyDecoder, EightBitInputOutsideUtf8IsLatin1) {
  EXPECT_EQ(Decode("\xe9", false, false), std::vector<int>{130});
  EXPECT_EQ(Decode("\xa0", false, false), std::vector<int>{255});
  EXPECT_EQ(Decode("\x85", false, false), std::vector<int>{});  // a C1 control
}

TEST(KeyDecoder, SgrMouseReports) {
  struct MouseCase {
    std::string bytes;
    int code, column, row;
    bool release;
  };
  const MouseCase cases[] = {
      {"\x1b[<0;10;5M", 0, 10, 5, false},        // left press
      {"\x1b[<0;10;5m", 0, 10, 5, true},         // left release
      {"\x1b[<2;80;25M", 2, 80, 25, false},      // right press
      {"\x1b[<35;1;1M", 35, 1, 1, false},        // motion, no button
      {"\x1b[<32;120;40M", 32, 120, 40, false},  // motion, left held
      {"\x1b[<16;3;4M", 0, 3, 4, false},         // Ctrl+left: the plain button
      {"\x1b[M !!", 0, 1, 1, false},             // legacy form: left at 1,1
      {"\x1b[M#*+", 3, 10, 11, true},            // legacy release
  };
  for (const MouseCase& c : cases) {
    const Decoded d = DecodeAll(c.bytes, DecodeState{}, false);
    ASSERT_EQ(d.events.size(), 1u) << testing::PrintToString(c.bytes);
    const InputEvent& e = d.events[0];
    EXPECT_EQ(e.kind, InputEvent::Mouse);
    EXPECT_EQ(e.mouse.code, c.code);
    EXPECT_EQ(e.mouse.column, c.column);
    EXPECT_EQ(e.mouse.row, c.row);
    EXPECT_EQ(e.mouse.release, c.release);
    EXPECT_EQ(d.consumed, c.bytes.size());
  }
}

TEST(KeyDecoder, MouseReportCutAnywhereWaits) {
  const std::string report = "\x1b[<35;120;40M";
  for (size_t cut = 1; cut < report.size(); ++cut) {
    const Decoded head = DecodeAll(report.substr(0, cut), DecodeState{}, false);
    EXPECT_TRUE(head.events.empty()) << cut;
    EXPECT_EQ(head.consumed, 0u) << cut;
  }
  // Keys and reports interleave.
  EXPECT_EQ(Decode("a\x1b[<35;1;1Mb\x1b[<0;1;1M\x1b[<0;1;1m"), (std::vector<int>{'a', kMouse, 'b', kMouse, kMouse}));
}

// A mouse report longer than any real one is noise; the keys read with it
// are kept, however the bytes fall into reads.
TEST(KeyDecoder, OverlongMouseReportDropsOnlyItself) {
  const std::string noise = "\x1b[<" + std::string(29, '1');  // 32 bytes, no report yet
  EXPECT_EQ(Decode(noise + "x"), std::vector<int>{'x'});
  EXPECT_EQ(Decode(noise + "\x1b[A"), (std::vector<int>{0, 72}));
  const Decoded head = DecodeAll(noise.substr(0, 20), DecodeState{}, false);
  EXPECT_EQ(head.consumed, 0u);  // shorter, it could still be a report
}

TEST(KeyDecoder, WheelGivesUpAndDownKeys) {
  EXPECT_EQ(Decode("\x1b[<64;10;10M"), (std::vector<int>{0, 72}));
  EXPECT_EQ(Decode("\x1b[<65;10;10M"), (std::vector<int>{0, 80}));
  EXPECT_EQ(Decode("\x1b[<80;10;10M"), (std::vector<int>{0, 72}));  // with Ctrl
  EXPECT_EQ(Decode("\x1b[<66;10;10M"), std::vector<int>{});         // sideways
  EXPECT_EQ(Decode("\x1b[Ma!!"), (std::vector<int>{0, 80}));        // legacy wheel down
}

TEST(KeyDecoder, BracketedPasteIsTypedText) {
  // Escape sequences inside pasted text are text, not keys, and line ends
  // are Enter.
  EXPECT_EQ(Decode("\x1b[200~ab\x1b[Ac\r\nd\ne\xc3\xa9\x1b[201~"),
            (std::vector<int>{'a', 'b', '[', 'A', 'c', 13, 'd', 13, 'e', 130}));
  // After the paste, sequences are keys again; controls in it are dropped.
  EXPECT_EQ(Decode("\x1b[200~x\x03\x7fy\x1b[201~\x1b[A"), (std::vector<int>{'x', 'y', 0, 72}));
}

TEST(KeyDecoder, PasteSpansReads) {
  Decoded first = DecodeAll("\x1b[200~he\x1b[20", DecodeState{}, false);
  EXPECT_EQ(Codes(first), (std::vector<int>{'h', 'e'}));
  EXPECT_TRUE(first.state.in_paste);
  EXPECT_EQ(first.consumed, 8u);  // the cut end marker waits
  const Decoded second = DecodeAll("\x1b[201~\x1b[B", first.state, false);
  EXPECT_FALSE(second.state.in_paste);
  EXPECT_EQ(Codes(second), (std::vector<int>{0, 80}));
}

// A pasted CR LF cut between two reads is still one line end.
TEST(KeyDecoder, PastedCrLfAcrossReadsIsOneEnter) {
  const Decoded first = DecodeAll("\x1b[200~a\r", DecodeState{}, false);
  EXPECT_EQ(Codes(first), std::vector<int>{'a'});
  EXPECT_EQ(first.consumed, 7u);  // the CR waits for what follows
  const Decoded second = DecodeAll("\nb\x1b[201~", first.state, false);
  EXPECT_EQ(Codes(second), (std::vector<int>{13, 'b'}));
  // Once input is quiet a CR at the end is Enter on its own.
  EXPECT_EQ(Codes(DecodeAll("\r", first.state, true)), std::vector<int>{13});
}

}  // namespace
}  // namespace quire
