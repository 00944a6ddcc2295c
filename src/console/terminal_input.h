// What a terminal sends, turned into the keyboard and the mouse driver.
//
// A backend feeds the bytes as they arrive; this keeps what is not decoded
// yet, the key codes waiting, the pasted characters held back, and the
// driver's pointer and buttons made from the terminal's mouse reports. The
// backend owns the waiting and the clock: every call takes the time now.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/key_decoder.h"

namespace quire {

// What the terminal is asked to send: every mouse motion reported in SGR
// form, and pastes bracketed.
constexpr const char* MouseReportsOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr const char* MouseReportsOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr const char* BracketedPasteOn = "\x1b[?2004h";
constexpr const char* BracketedPasteOff = "\x1b[?2004l";

class TerminalInput {
 public:
  explicit TerminalInput(bool utf8) : utf8_(utf8) {}

  // Bytes just read from the terminal.
  void Append(std::string_view bytes, uint64_t now_ms);
  // Decodes what has arrived: complete sequences at once, an unfinished one
  // (a lone Esc) once the input has been quiet for the Esc timeout. True
  // when a key or a mouse report came out.
  bool Decode(uint64_t now_ms);
  // Milliseconds until undecoded bytes are settled; -1 when there are none.
  int EscWaitMs(uint64_t now_ms) const;

  bool HasKey() const { return !keys_.empty(); }
  // The next waiting key code; only when HasKey.
  KeyCode PopKey();
  // Pasted characters arrive one at a time, each only when the program
  // waits for input (a blocking key read or a mouse poll), as if typed then:
  // the program discards keys typed ahead, and a paste must not be lost to
  // it. Moves one into the waiting keys when none waits; true if it did.
  bool ReleasePasted();

  // The driver's read service (3): buttons, column and row into regs.
  void ReadMouse(MouseRegisters& regs);
  // The driver's set-position service (4).
  void SetMousePosition(uint16_t x, uint16_t y);

 private:
  void ApplyMouse(const MouseReport& report);

  bool utf8_;
  // Input not decoded yet, and when its last byte came.
  std::string pending_;
  uint64_t last_input_ms_ = 0;
  DecodeState decode_state_;
  std::deque<KeyCode> keys_;
  std::deque<KeyCode> pasted_;

  // The mouse driver: positions in driver units, 8 to a cell. The driver
  // position is the one last set plus the pointer's movement since then.
  uint16_t buttons_ = 0;
  // Buttons pressed since the driver was last read: a click whose press and
  // release arrive together is still seen down once.
  uint16_t pressed_ = 0;
  bool pointer_known_ = false;
  int pointer_column_ = 0, pointer_row_ = 0;
  bool anchor_pending_ = true;
  int anchor_column_ = 0, anchor_row_ = 0;
  int set_x_ = 320, set_y_ = 100;
};

}  // namespace quire
