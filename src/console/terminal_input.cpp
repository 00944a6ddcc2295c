#include "console/terminal_input.h"

#include <algorithm>

namespace quire {

namespace {

// How long a mouse read with nothing new waits for input.
constexpr int MouseIdleMs = 10;

}  // namespace

void TerminalInput::Append(std::string_view bytes, uint64_t now_ms) {
  // An empty read must not restart the quiet period that the timeouts measure.
  if (bytes.empty()) return;
  // Bytes after a long quiet belong to no paste that was left open.
  EndQuietPaste(now_ms);
  pending_.append(bytes);
  last_input_ms_ = now_ms;
}

bool TerminalInput::Decode(uint64_t now_ms) {
  bool events = false;
  if (!pending_.empty()) {
    const bool quiet = now_ms - last_input_ms_ >= static_cast<uint64_t>(EscTimeoutMs);
    const Decoded decoded = DecodeAll(pending_, decode_state_, quiet, form_);
    pending_.erase(0, decoded.consumed);
    decode_state_ = decoded.state;
    // Text that came together reaches a line editor whole, as a paste.
    const bool typed_together = accept_paste_ && TypedTogether(decoded.events);
    for (const InputEvent& event : decoded.events) {
      if (event.kind == InputEvent::Mouse) {
        ApplyMouse(event.mouse);
        events = true;
      } else if (event.kind == InputEvent::PasteEnd) {
        FinishPaste();
      } else if (event.pasted || typed_together) {
        AppendTyped(event, &paste_, PasteKeep);
      } else {
        for (int i = 0; i < event.key_count; ++i) keys_.push_back(event.keys[i]);
        events = events || event.key_count > 0;
      }
    }
    if (typed_together) FinishPaste();
  }
  EndQuietPaste(now_ms);
  return events;
}

void TerminalInput::EndQuietPaste(uint64_t now_ms) {
  if (!decode_state_.in_paste || now_ms - last_input_ms_ < static_cast<uint64_t>(PasteQuietMs)) return;
  if (!pending_.empty()) {
    // What is left of it is settled as pasted text.
    const Decoded rest = DecodeAll(pending_, decode_state_, true, form_);
    for (const InputEvent& event : rest.events) {
      if (event.pasted) AppendTyped(event, &paste_, PasteKeep);
    }
    pending_.clear();
  }
  decode_state_.in_paste = false;
  FinishPaste();
}

void TerminalInput::FinishPaste() {
  if (accept_paste_ && !paste_.empty()) {
    pasted_ = paste_;
    paste_done_ = true;
    // This count fixes the paste's place: with two keys waiting, PopKey must run twice before
    // ReleasePaste acts.
    keys_before_paste_ = keys_.size();
    paste_announced_ = false;
  }
  paste_.clear();
}

void TerminalInput::AcceptPaste(bool on) {
  accept_paste_ = on;
  if (!on) {
    paste_done_ = false;
    pasted_.clear();
  }
}

bool TerminalInput::TakePaste(std::string* text) {
  if (!paste_done_) return false;
  *text = pasted_;
  paste_done_ = false;
  pasted_.clear();
  return true;
}

int TerminalInput::EscWaitMs(uint64_t now_ms) const {
  const uint64_t waited = now_ms - last_input_ms_;
  // An open paste is ended by the quiet; the wait must not outlast it.
  if (decode_state_.in_paste && pending_.empty()) {
    // The extra millisecond puts the wake-up past the limit: after 100 ms of quiet the wait is 201
    // ms, not 200.
    return waited >= static_cast<uint64_t>(PasteQuietMs) ? 0 : PasteQuietMs - static_cast<int>(waited) + 1;
  }
  if (pending_.empty()) return -1;
  return waited >= static_cast<uint64_t>(EscTimeoutMs) ? 0 : EscTimeoutMs - static_cast<int>(waited) + 1;
}

KeyCode TerminalInput::PopKey() {
  const KeyCode key = keys_.front();
  keys_.pop_front();
  if (keys_before_paste_ > 0) --keys_before_paste_;
  return key;
}

bool TerminalInput::ReleasePaste() {
  if (keys_before_paste_ > 0 || !paste_done_ || paste_announced_) return false;
  // Pushed in reverse, so that PopKey yields 0 first and ScanPaste second.
  keys_.push_front(ScanPaste);
  keys_.push_front(0);
  paste_announced_ = true;
  return true;
}

void TerminalInput::AddResize() {
  // No key has the scan code 0, so a 0 before ScanResize is always this.
  for (size_t i = 0; i + 1 < keys_.size(); ++i) {
    if (keys_[i] == 0 && keys_[i + 1] == ScanResize) return;
  }
  keys_.push_back(0);
  keys_.push_back(ScanResize);
}

void TerminalInput::ApplyMouse(const MouseReport& report) {
  const int button = report.code & 3;
  const uint16_t bit = button == 0 ? 1 : button == 2 ? 2 : 0;
  if (report.release) {
    buttons_ = button == 3 ? 0 : static_cast<uint16_t>(buttons_ & ~bit);
  } else if ((report.code & 32) && button == 3) {
    buttons_ = 0;  // motion with no button held
  } else {
    buttons_ |= bit;
    pressed_ |= bit;
  }
  pointer_known_ = true;
  pointer_column_ = report.column;
  pointer_row_ = report.row;
  // The first report after a position was set with no pointer known becomes the origin, so it
  // counts as no movement.
  if (anchor_pending_) {
    anchor_pending_ = false;
    anchor_column_ = report.column;
    anchor_row_ = report.row;
  }
}

void TerminalInput::ReadMouse(MouseRegisters& regs) {
  int x = set_x_, y = set_y_;
  if (pointer_known_ && !anchor_pending_) {
    // With the anchor at column 10, the pointer at 12 and 320 last set, x becomes 336.
    x += 8 * (pointer_column_ - anchor_column_);
    y += 8 * (pointer_row_ - anchor_row_);
  }
  // The driver keeps its pointer on the 640 x 200 screen.
  regs.bx = buttons_ | pressed_;
  pressed_ = 0;
  regs.cx = static_cast<uint16_t>(std::clamp(x, 0, 639));
  regs.dx = static_cast<uint16_t>(std::clamp(y, 0, 199));
}

void TerminalInput::SetMousePosition(uint16_t x, uint16_t y) {
  // Movement that happened before the call is not movement after it.
  set_x_ = x;
  set_y_ = y;
  pressed_ = 0;
  anchor_pending_ = !pointer_known_;
  anchor_column_ = pointer_column_;
  anchor_row_ = pointer_row_;
}

void TerminalInput::MouseCall(MouseRegisters& regs, const std::function<bool()>& pump,
                              const std::function<void(int)>& wait, const std::function<uint64_t()>& now) {
  switch (regs.ax) {
    case 3:
      // The wait is skipped when an event came out or a paste was just announced, since the caller
      // then has something to act on.
      if (!pump() && !ReleasePaste()) {
        const int esc = EscWaitMs(now());
        wait(esc >= 0 ? std::min(esc, MouseIdleMs) : MouseIdleMs);
        pump();
      }
      ReleasePaste();
      ReadMouse(regs);
      break;
    case 4:
      // Clicks and motion that have already arrived must be taken in first, so that
      // SetMousePosition can discount them.
      pump();
      SetMousePosition(regs.cx, regs.dx);
      break;
    default:
      break;  // 2, hide the pointer: it is never shown
  }
}

}  // namespace quire
