// Terminal input bytes to key codes and mouse reports.
//
// Pure functions: the caller keeps the undecoded bytes and the paste state,
// and says whether the input has been quiet for the Esc timeout. The many
// forms that terminals send for one key (xterm CSI and SS3, rxvt, the Linux
// console, screen and tmux, with or without modifiers) all give one code.
// Internal to console/: no other folder includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_codes.h"

namespace quire {

// How long a lone Esc (or an unfinished sequence) waits for the rest of a
// sequence before it counts as typed on its own.
constexpr int EscTimeoutMs = 25;

// One SGR (or legacy X10) mouse report.
struct MouseReport {
  int code = 0;    // button code: bits 0-1 button (3 none), 32 motion
  int column = 0;  // 1-based terminal cell
  int row = 0;
  bool release = false;
};

struct InputEvent {
  // PasteEnd: the terminal ended a bracketed paste, whose text came as
  // the pasted keys before it.
  enum Kind : uint8_t { Keys, Mouse, PasteEnd } kind = Keys;
  // Key codes in order: one for a character key, 0 then the scan code for
  // a key without a character code.
  uint8_t key_count = 0;
  KeyCode keys[2] = {0, 0};
  bool pasted = false;  // the keys came inside a bracketed paste
  MouseReport mouse;
  // A typed character (no control) in UTF-8 besides its key code; one
  // without a code page 437 byte comes with no key code at all.
  uint8_t text_length = 0;
  char text[4] = {};
  std::string_view typed() const { return {text, text_length}; }
};

// Between steps: whether the bytes are inside a bracketed paste.
struct DecodeState {
  bool in_paste = false;
};

struct DecodeStep {
  enum Status : uint8_t {
    Event,     // `event` is set; `consumed` bytes are used
    Nothing,   // `consumed` bytes are used and mean nothing to the program
    NeedMore,  // the bytes start a sequence that is not complete yet
  } status = Nothing;
  size_t consumed = 0;
  InputEvent event;
  DecodeState state;
};

// How a terminal sends what is typed.
struct InputForm {
  // Characters beyond ASCII in UTF-8; otherwise each byte is Latin-1.
  bool utf8 = true;
  // A lone Esc is held back until the next key and sent with it, as GNU
  // screen does while the program asks for mouse reports. Esc and a letter
  // then look just like Alt and the letter: an Esc followed by anything
  // but [ or O is taken as Esc, then that key on its own.
  bool esc_held = false;
};

// Decodes the event at the start of non-empty `input`. With `quiet` set, no
// more bytes are coming soon: an unfinished sequence is settled now (a lone
// Esc is key 27) instead of asking for more.
DecodeStep DecodeNext(std::string_view input, DecodeState state, bool quiet, InputForm form = {});

struct Decoded {
  std::vector<InputEvent> events;
  size_t consumed = 0;  // the rest is an unfinished sequence
  DecodeState state;
};

// Decodes every complete event in `input`.
Decoded DecodeAll(std::string_view input, DecodeState state, bool quiet, InputForm form = {});

// Whether events that arrived together are text typed together rather than
// keys: characters only (line ends and tabs among them), more than one, or
// one beyond ASCII. A line editor takes such text as it takes a paste: an
// input method's committed word, a paste in a terminal that does not
// bracket it, a character no key code stands for.
bool TypedTogether(const std::vector<InputEvent>& events);

// Adds what a typed or pasted event stands for to `text`: its character in
// UTF-8, else its key codes; nothing once `text` would pass `most` bytes.
void AppendTyped(const InputEvent& event, std::string* text, size_t most);

}  // namespace quire
