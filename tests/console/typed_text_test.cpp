// Characters typed in any script: the decoder gives each its UTF-8 beside
// its key code, and while a line editor accepts pastes, characters that
// arrive together (an input method's committed word, an unbracketed paste,
// one character beyond ASCII) reach it whole as a paste. Outside an editor
// the keys are what they always were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "console/terminal_input.h"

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

// Every event's typed text, joined with '|', and every key code.
struct Flat {
  std::string texts;
  std::vector<int> keys;
};
Flat Flatten(const Decoded& decoded) {
  Flat flat;
  for (size_t i = 0; i < decoded.events.size(); ++i) {
    const InputEvent& e = decoded.events[i];
    if (i > 0) flat.texts += '|';
    flat.texts += e.typed();
    for (int i = 0; i < e.key_count; ++i) flat.keys.push_back(e.keys[i]);
  }
  return flat;
}

TEST(TypedText, EveryCharacterComesWithItsUtf8) {
  struct Case {
    std::string bytes;
    bool utf8;
    std::string texts;
    std::vector<int> keys;
  } cases[] = {
      {"a", true, "a", {'a'}},
      {"\xc3\xa9", true, "\xc3\xa9", {130}},                       // é and its code page 437 byte
      {"\xd0\xb2", true, "\xd0\xb2", {}},                          // Cyrillic в: no byte
      {"\xce\xa3", true, "\xce\xa3", {228}},                       // Greek Σ
      {"\xc4\xb1", true, "\xc4\xb1", {}},                          // Turkish dotless ı
      {"\xe6\x97\xa5", true, "\xe6\x97\xa5", {}},                  // 日
      {"\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80", {}},          // an emoji
      {"\xcc\x81", true, "\xcc\x81", {}},                          // a combining acute on its own
      {"\xe2\x86\x90", true, "\xe2\x86\x90", {}},                  // ← never acts as Esc
      {"\xe9", false, "\xc3\xa9", {130}},                          // Latin-1 é
      {"\r\t\x01", true, "||", {13, 9, 1}},                        // controls: keys, no text
      {"\xc2\x85", true, "", {}},                                  // a C1 control: nothing at all
      {"\x1b[A", true, "", {0, 72}},                               // a key without a character
      {"\x1b[200~\xd0\xb2\r\x1b[201~", true, "\xd0\xb2||", {13}},  // pasted: the same text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const Decoded decoded = DecodeAll(c.bytes, DecodeState{}, true, InputForm{.utf8 = c.utf8});
    EXPECT_EQ(decoded.consumed, c.bytes.size());
    const Flat flat = Flatten(decoded);
    EXPECT_EQ(flat.texts, c.texts);
    EXPECT_EQ(flat.keys, c.keys);
  }
}

TEST(TypedText, WhatCountsAsTypedTogether) {
  struct Case {
    std::string bytes;
    bool together;
  } cases[] = {
      {"a", false},                        // one ASCII key: a key
      {"ab", true},                        // two characters
      {"\xd0\xb2", true},                  // one beyond ASCII
      {"\xc3\xa9", true},                  // é too, though it has a byte
      {"\xe4\xb8\x96\xe7\x95\x8c", true},  // a committed word
      {"line one\rline two\n", true},      // an unbracketed paste of lines
      {"\r", false},                       // Enter alone
      {"a\r", false},                      // a key and Enter: keys as ever
      {"ab\x1b", false},                   // with Esc: keys
      {"ab\x7f", false},                   // with Backspace: keys
      {"\xd0\xb2\x1b[A", false},           // with an arrow: keys
      {"\x1b[200~ab\x1b[201~", false},     // a bracketed paste is one already
      {"ab\x1b[<0;1;1M", false},           // with a mouse report
  };
  for (const Case& c : cases) {
    const Decoded decoded = DecodeAll(c.bytes, DecodeState{}, true);
    EXPECT_EQ(TypedTogether(decoded.events), c.together) << testing::PrintToString(c.bytes);
  }
}

// Reads as a terminal delivers them, each decoded as it comes.
struct Reads {
  std::vector<std::string> reads;
  bool accept;
  std::vector<int> keys;
  std::string paste;
};

void Deliver(TerminalInput& input, const std::vector<std::string>& reads) {
  uint64_t now = 0;
  for (const std::string& read : reads) {
    input.Append(read, now);
    input.Decode(now);
    now += 5;
  }
  input.Decode(now + EscTimeoutMs);
}

TEST(TypedText, InALineEditorCharactersThatCameTogetherArriveAsAPaste) {
  const Reads cases[] = {
      // An input method's committed word, in one read.
      {{"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"}, true, {}, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
      {{"\xd0\x92\xd0\x9e\xd0\x99\xd0\x9d\xd0\x90"}, true, {}, "\xd0\x92\xd0\x9e\xd0\x99\xd0\x9d\xd0\x90"},
      // One character cut between two reads: one character, once whole.
      {{"\xd0", "\xb2"}, true, {}, "\xd0\xb2"},
      {{"\xf0\x9f", "\x98", "\x80"}, true, {}, "\xf0\x9f\x98\x80"},
      // Typed one at a time, ASCII keys stay keys.
      {{"a", "b"}, true, {'a', 'b'}, "(none)"},
      // An unbracketed paste of several lines: its line ends go with it.
      {{"one\rtwo"}, true, {}, "one\rtwo"},
      // Outside an editor, keys as ever: a byte for what has one, nothing
      // for what has none, every key of a read.
      {{"\xd0\xb2\xd0\xbe"}, false, {}, "(none)"},
      {{"\xc3\xa9t\xc3\xa9"}, false, {130, 't', 130}, "(none)"},
      {{"ab"}, false, {'a', 'b'}, "(none)"},
  };
  for (const Reads& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.reads));
    TerminalInput input(true);
    input.AcceptPaste(c.accept);
    Deliver(input, c.reads);
    if (c.paste == "(none)") {
      EXPECT_EQ(Keys(input), c.keys);
    }
    EXPECT_EQ(PasteAtWait(input), c.paste);
    EXPECT_EQ(Keys(input), std::vector<int>{});
  }
}

TEST(TypedText, BracketedPastesKeepTheirCharactersAndAreCutBetweenThem) {
  TerminalInput input(true);
  input.AcceptPaste(true);
  input.Append("\x1b[200~\xce\xa3\xce\x9f\xce\xa6\xce\x8a\xce\x91\r\x1b[201~", 0);
  input.Decode(0);
  EXPECT_EQ(PasteAtWait(input), "\xce\xa3\xce\x9f\xce\xa6\xce\x8a\xce\x91\r");

  // 254 bytes of 'x' leave room for no two-byte letter: the paste keeps
  // them, never half of one.
  input.Append("\x1b[200~" + std::string(TerminalInput::PasteKeep - 1, 'x') + "\xd0\xb2\x1b[201~", 10);
  input.Decode(10);
  EXPECT_EQ(PasteAtWait(input), std::string(TerminalInput::PasteKeep - 1, 'x'));
}

}  // namespace
}  // namespace quire
