// A backend with no terminal behind it: scripted keys and mouse events, a
// fake clock that only pauses advance, and a speaker that records each tone
// with its length. Tests drive every screen through it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "console/backend.h"

namespace quire {

// Thrown when the program waits for input that the script does not hold, so
// a test never hangs.
struct ScriptExhausted {};

class HeadlessBackend : public Backend {
 public:
  // One scripted input. Keys become available when the clock reaches
  // at_ms; mouse events are applied by the driver's read service in order.
  struct Event {
    enum Kind { Key, MouseMove, MouseButtons, Paste, Idle, Resize } kind;
    KeyCode key = 0;
    int dx = 0, dy = 0;  // driver units, relative to the current position
    int buttons = -1;    // the new button state, or -1 for unchanged
    uint64_t at_ms = 0;
    bool on_wait = false;       // arrives when the program waits, not at a time
    std::string text{};         // a paste's
    uint64_t idle_ms = 0;       // an idle time's length
    int columns = 0, rows = 0;  // a resize's new size
  };

  // Queue a key code (a character, or 0 then a scan code via Extended),
  // available once the clock reaches at_ms: at 0 it is typed ahead, waiting
  // at once.
  void Key(KeyCode code, uint64_t at_ms = 0);
  void Keys(const std::string& text, uint64_t at_ms = 0);
  void Extended(KeyCode scan, uint64_t at_ms = 0);
  // Keys typed while the program waits for them: each arrives only when the
  // program blocks on a key read or polls the mouse with it next in line, so
  // none is waiting (and none is lost to a discard) before it is asked for.
  void Type(KeyCode code);
  void Type(const std::string& text);
  void TypeExtended(KeyCode scan);
  // A finished paste of this text (UTF-8), arriving when the program waits:
  // announced as 0, ScanPaste while pastes are accepted, dropped otherwise.
  void Paste(const std::string& text);
  // A mouse movement in driver units, optionally with a new button state
  // seen in the same reading (-1 leaves the buttons as they are).
  void MoveMouse(int dx, int dy, int buttons = -1);
  void SetButtons(uint16_t buttons);
  // Time passing with nothing new: the mouse reading that meets it finds
  // the mouse as it was, ms milliseconds later.
  void Idle(int ms);
  void Click(uint16_t buttons) {
    SetButtons(buttons);
    SetButtons(0);
  }

  // The terminal takes this size when the program next waits: announced
  // as 0, ScanResize while resizes are reported.
  void Resize(int columns, int rows);

  void set_mouse_present(bool present) { mouse_present_ = present; }
  // The terminal's size and whether it shows characters beyond code page
  // 437 (80 x 25 and no, as for the book's screens, until set).
  void set_terminal_size(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
  }
  void set_shows_unicode(bool on) { shows_unicode_ = on; }
  bool reporting_resizes() const { return report_resizes_; }
  // When on, the screen as last presented is kept each time a key is taken,
  // so a test can look at what the reader saw at every wait.
  void record_frames(bool on) { record_frames_ = on; }
  using Frame = std::array<uint8_t, 4000>;
  const std::vector<Frame>& frames_at_keys() const { return frames_at_keys_; }
  const Frame& last_presented() const { return last_presented_; }
  bool script_empty() const { return events_.empty(); }
  size_t presentations() const { return presentations_; }
  int bells() const { return bells_; }
  int mouse_calls(int service) const;
  uint16_t mouse_x() const { return mouse_x_; }
  uint16_t mouse_y() const { return mouse_y_; }

  void Present(const ScreenImage& image) override;
  void Bell() override { ++bells_; }
  bool KeyWaiting() override;
  KeyCode TakeKey() override;
  void Sleep(int ms) override { now_ms_ += static_cast<uint64_t>(ms); }
  uint64_t NowMs() override { return now_ms_; }
  bool MouseDriverPresent() override { return mouse_present_; }
  void MouseCall(MouseRegisters& regs) override;
  void AcceptPaste(bool on) override;
  bool TakePaste(std::string* text) override;
  bool ShowsUnicode() override { return shows_unicode_; }
  void TerminalSize(int* columns, int* rows) override {
    *columns = columns_;
    *rows = rows_;
  }
  void ReportResizes(bool on) override { report_resizes_ = on; }

 private:
  void ArriveResize();
  int columns_ = 80, rows_ = 25;
  bool shows_unicode_ = false;
  bool report_resizes_ = false;
  std::deque<Event> events_;
  bool record_frames_ = false;
  Frame last_presented_{};
  std::vector<Frame> frames_at_keys_;
  uint64_t now_ms_ = 0;
  bool mouse_present_ = false;
  uint16_t mouse_x_ = 320, mouse_y_ = 100;
  uint16_t buttons_ = 0;
  size_t presentations_ = 0;
  int bells_ = 0;
  int idle_reads_ = 0;        // reads in a row with an empty script
  int reads_before_key_ = 0;  // reads in a row that left a due key untaken
  void Apply(const Event& e);
  void ArrivePaste();
  bool accept_paste_ = false;
  bool paste_waiting_ = false;
  std::string pasted_;
  int mouse_service_calls_[8] = {};
};

// Records every tone: its frequency, when it started on the fake timeline
// and how long it was held. A stop ends the current tone.
class RecordingSpeaker : public Speaker {
 public:
  struct Tone {
    int hz;
    uint64_t start_ms;
    uint64_t length_ms;
  };
  void ToneStart(int hz) override;
  void ToneStop() override;
  void Hold(int ms) override;

  std::vector<Tone> tones;
  int stops = 0;
  bool sounding() const { return sounding_; }

 private:
  bool sounding_ = false;
  uint64_t now_ms_ = 0;
};

}  // namespace quire
