#include "console/terminal_input.h"

#include <algorithm>

namespace quire {

void TerminalInput::Append(std::string_view bytes, uint64_t now_ms) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_input_ms_ = now_ms;
}

bool TerminalInput::Decode(uint64_t now_ms) {
  if (pending_.empty()) return false;
  const bool quiet = now_ms - last_input_ms_ >= static_cast<uint64_t>(EscTimeoutMs);
  const Decoded decoded = DecodeAll(pending_, decode_state_, quiet, utf8_);
  pending_.erase(0, decoded.consumed);
  decode_state_ = decoded.state;
  for (const InputEvent& event : decoded.events) {
    if (event.kind == InputEvent::Mouse) {
      ApplyMouse(event.mouse);
    } else {
      std::deque<KeyCode>& queue = event.pasted ? pasted_ : keys_;
      for (int i = 0; i < event.key_count; ++i) queue.push_back(event.keys[i]);
    }
  }
  return !decoded.events.empty();
}

int TerminalInput::EscWaitMs(uint64_t now_ms) const {
  if (pending_.empty()) return -1;
  const uint64_t waited = now_ms - last_input_ms_;
  return waited >= static_cast<uint64_t>(EscTimeoutMs) ? 0 : EscTimeoutMs - static_cast<int>(waited) + 1;
}

KeyCode TerminalInput::PopKey() {
  const KeyCode key = keys_.front();
  keys_.pop_front();
  return key;
}

bool TerminalInput::ReleasePasted() {
  if (!keys_.empty() || pasted_.empty()) return false;
  keys_.push_back(pasted_.front());
  pasted_.pop_front();
  return true;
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
  if (anchor_pending_) {
    anchor_pending_ = false;
    anchor_column_ = report.column;
    anchor_row_ = report.row;
  }
}

void TerminalInput::ReadMouse(MouseRegisters& regs) {
  int x = set_x_, y = set_y_;
  if (pointer_known_ && !anchor_pending_) {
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
  anchor_pending_ = !pointer_known_;
  anchor_column_ = pointer_column_;
  anchor_row_ = pointer_row_;
}

}  // namespace quire
