// What a terminal sends, turned into the keyboard and the mouse driver.
//
// A backend feeds the bytes as they arrive; this keeps what is not decoded
// yet, the key codes waiting, the pasted characters held back, and the
// driver's pointer and buttons made from the terminal's mouse reports. The
// backend owns the waiting and the clock: every call takes the time now.
// Internal to console/: no other folder includes it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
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
  // How the terminal sends what is typed: InputForm's utf8 and esc_held.
  explicit TerminalInput(bool utf8, bool esc_held = false) : form_{utf8, esc_held} {}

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
  // A bracketed paste is one event, never a run of keys. Its text is
  // gathered until the terminal ends the paste, or until the input has
  // been quiet for PasteQuietMs when the end never comes. While pastes
  // are accepted, a finished one is announced as the extended key
  // 0, ScanPaste and its text (UTF-8) waits for TakePaste; otherwise it is
  // dropped. Text that arrives together unbracketed (TypedTogether) is a
  // paste too while pastes are accepted.
  void AcceptPaste(bool on);
  bool TakePaste(std::string* text);
  // The announcement comes only when the program waits for input (a
  // blocking key read or a mouse poll), so that the discard of keys typed
  // ahead of a read never loses it, and in its place among the keys: after
  // those that came before it, before those that came after it. Moves it
  // into the waiting keys once none from before it waits; true if it did.
  bool ReleasePaste();

  // The terminal changed its size: the extended key 0, ScanResize waits
  // after the keys that came before it, once however many changes come
  // before the program reads it.
  void AddResize();

  // The driver's read service (3): buttons, column and row into regs.
  void ReadMouse(MouseRegisters& regs);
  // The driver's set-position service (4). A click that ended before it
  // is dropped: like a key typed ahead of a read, it is not an answer.
  void SetMousePosition(uint16_t x, uint16_t y);
  // The driver's services for a backend that decodes its input here: pump
  // reads and decodes what has arrived (true when an event came out), wait
  // sleeps until input comes or the milliseconds pass, now is the backend's
  // clock in milliseconds. A read with nothing
  // new waits a moment, so that the toolkit's polling loop sleeps instead
  // of spinning; hiding the pointer (2) does nothing, it is never shown.
  void MouseCall(MouseRegisters& regs, const std::function<bool()>& pump, const std::function<void(int)>& wait,
                 const std::function<uint64_t()>& now);

  // Pasted text kept at most: the longest line the program edits.
  static constexpr size_t PasteKeep = 255;
  // An unended paste ends after this much quiet, so that keys work again.
  static constexpr int PasteQuietMs = 300;

 private:
  void ApplyMouse(const MouseReport& report);
  void EndQuietPaste(uint64_t now_ms);
  void FinishPaste();

  InputForm form_;
  // Input not decoded yet, and when its last byte came.
  std::string pending_;
  uint64_t last_input_ms_ = 0;
  DecodeState decode_state_;
  std::deque<KeyCode> keys_;
  std::string paste_;  // the text of the paste coming in
  bool accept_paste_ = false;
  bool paste_done_ = false;  // a finished paste waits for TakePaste
  bool paste_announced_ = false;
  size_t keys_before_paste_ = 0;  // waiting keys that came before it
  std::string pasted_;            // its text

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
