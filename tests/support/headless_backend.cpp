#include "support/headless_backend.h"

#include <algorithm>

namespace quire {

void HeadlessBackend::Key(KeyCode code, uint64_t at_ms) {
  Event e{Event::Key};
  e.key = code;
  e.at_ms = at_ms;
  events_.push_back(e);
}

void HeadlessBackend::Keys(const std::string& text, uint64_t at_ms) {
  for (char c : text) Key(static_cast<KeyCode>(c), at_ms);
}

void HeadlessBackend::Extended(KeyCode scan, uint64_t at_ms) {
  Key(0, at_ms);
  Key(scan, at_ms);
}

void HeadlessBackend::Type(KeyCode code) {
  Key(code);
  events_.back().on_wait = true;
}

void HeadlessBackend::Type(const std::string& text) {
  for (char c : text) Type(static_cast<KeyCode>(c));
}

void HeadlessBackend::TypeExtended(KeyCode scan) {
  Type(0);
  Key(scan);  // due at once after its 0
}

void HeadlessBackend::Paste(const std::string& text) {
  Event e{Event::Paste};
  e.text = text;
  e.on_wait = true;
  events_.push_back(e);
}

void HeadlessBackend::Resize(int columns, int rows) {
  Event e{Event::Resize};
  e.columns = columns;
  e.rows = rows;
  e.on_wait = true;
  events_.push_back(e);
}

void HeadlessBackend::ArriveResize() {
  const Event resize = events_.front();
  events_.pop_front();
  set_terminal_size(resize.columns, resize.rows);
  if (!report_resizes_) return;
  Event scan{Event::Key};
  scan.key = ScanResize;
  Event zero{Event::Key};
  events_.push_front(scan);
  events_.push_front(zero);
}

void HeadlessBackend::AcceptPaste(bool on) {
  accept_paste_ = on;
  if (!on) paste_waiting_ = false;
}

bool HeadlessBackend::TakePaste(std::string* text) {
  if (!paste_waiting_) return false;
  *text = pasted_;
  paste_waiting_ = false;
  return true;
}

// The paste at the front arrives now that the program waits: announced
// as its two key codes, or dropped.
void HeadlessBackend::ArrivePaste() {
  const Event paste = events_.front();
  events_.pop_front();
  if (!accept_paste_) return;
  pasted_ = paste.text;
  paste_waiting_ = true;
  Event scan{Event::Key};
  scan.key = ScanPaste;
  Event zero{Event::Key};
  events_.push_front(scan);
  events_.push_front(zero);
}

void HeadlessBackend::MoveMouse(int dx, int dy, int buttons) {
  Event e{Event::MouseMove};
  e.dx = dx;
  e.dy = dy;
  e.buttons = buttons;
  events_.push_back(e);
}

void HeadlessBackend::Idle(int ms) {
  Event e{Event::Idle};
  e.idle_ms = static_cast<uint64_t>(ms);
  events_.push_back(e);
}

void HeadlessBackend::Apply(const Event& e) {
  now_ms_ += e.idle_ms;
  mouse_x_ = static_cast<uint16_t>(mouse_x_ + e.dx);
  mouse_y_ = static_cast<uint16_t>(mouse_y_ + e.dy);
  if (e.buttons >= 0) buttons_ = static_cast<uint16_t>(e.buttons);
}

void HeadlessBackend::SetButtons(uint16_t buttons) {
  Event e{Event::MouseButtons};
  e.buttons = buttons;
  events_.push_back(e);
}

int HeadlessBackend::mouse_calls(int service) const {
  return (service >= 0 && service < 8) ? mouse_service_calls_[service] : 0;
}

void HeadlessBackend::Present(const ScreenImage& image) {
  ++presentations_;
  std::copy(image.cells, image.cells + 4000, last_presented_.begin());
}

bool HeadlessBackend::KeyWaiting() {
  return !events_.empty() && events_.front().kind == Event::Key && !events_.front().on_wait &&
         events_.front().at_ms <= now_ms_;
}

KeyCode HeadlessBackend::TakeKey() {
  // A waiting reader lets time pass until the next scripted key; mouse events
  // that nobody reads while it waits are passed over.
  while (!events_.empty() && events_.front().kind != Event::Key) {
    if (events_.front().kind == Event::Paste) {
      ArrivePaste();
      continue;
    }
    if (events_.front().kind == Event::Resize) {
      ArriveResize();
      continue;
    }
    Apply(events_.front());
    events_.pop_front();
  }
  if (events_.empty()) throw ScriptExhausted{};
  if (record_frames_) frames_at_keys_.push_back(last_presented_);
  const Event e = events_.front();
  events_.pop_front();
  now_ms_ = std::max(now_ms_, e.at_ms);
  reads_before_key_ = 0;
  return e.key;
}

void HeadlessBackend::MouseCall(MouseRegisters& regs) {
  if (regs.ax < 8) ++mouse_service_calls_[regs.ax];
  switch (regs.ax) {
    case 3: {
      // A read applies the next mouse event, if that is what comes next.
      while (!events_.empty() && (events_.front().kind == Event::Paste || events_.front().kind == Event::Resize)) {
        if (events_.front().kind == Event::Paste) ArrivePaste();
        else ArriveResize();
      }
      if (!events_.empty() && events_.front().kind == Event::Key) {
        // Polling until a scripted key is due is waiting for it.
        now_ms_ = std::max(now_ms_, events_.front().at_ms);
        events_.front().on_wait = false;
        idle_reads_ = 0;
        // Polling on and on without ever taking the key is waiting for
        // something else, which will never come.
        if (++reads_before_key_ > 100000) throw ScriptExhausted{};
      } else if (!events_.empty()) {
        // Each reading that sees the mouse change takes a moment, so a key
        // queued behind it is waiting by the time the reading is done.
        idle_reads_ = 0;
        Apply(events_.front());
        events_.pop_front();
        ++now_ms_;
      } else if (idle_reads_++ > 0) {
        // Nothing more will ever move the mouse or press a key.
        throw ScriptExhausted{};
      }
      regs.bx = buttons_;
      regs.cx = mouse_x_;
      regs.dx = mouse_y_;
      break;
    }
    case 4:
      mouse_x_ = regs.cx;
      mouse_y_ = regs.dx;
      break;
    default:
      break;
  }
}

void RecordingSpeaker::ToneStart(int hz) {
  // While a tone sounds this only changes the pitch: the next tone begins
  // where the last one's hold ended, without a gap.
  tones.push_back(Tone{hz, now_ms_, 0});
  sounding_ = true;
}

void RecordingSpeaker::ToneStop() {
  sounding_ = false;
  ++stops;
}

void RecordingSpeaker::Hold(int ms) {
  if (sounding_ && !tones.empty()) tones.back().length_ms += static_cast<uint64_t>(ms);
  now_ms_ += static_cast<uint64_t>(ms);
}

}  // namespace quire
