#include "console/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>

#include "console/web/web_host.h"

namespace quire {

namespace {

// How long a mouse read waits for input when nothing new has come, so the
// toolkit's polling loop sleeps instead of spinning.
constexpr int kMouseIdleMs = 10;
// How long the program may run without letting the browser draw and read
// input.
constexpr uint64_t kBusyMs = 50;
// Browser timers fire late; a run of short pauses may catch up this much
// lateness before the schedule starts afresh.
constexpr uint64_t kCatchUpMs = 100;

// The browser terminal, as the terminal backend would see it: ANSI, 24-bit
// colour, UTF-8, exactly the screen's size.
TerminalOutput BrowserTerminal() {
  TerminalOutput output(TerminalCaps::Ansi(true, true));
  output.Resize(ScreenColumns, ScreenRows);
  return output;
}

}  // namespace

WebBackend::WebBackend() : output_(BrowserTerminal()), input_(true) {
  const TerminalCaps& c = output_.caps();
  web::HostWrite(c.rmam + MouseReportsOn + BracketedPasteOn);
  last_yield_ms_ = NowMs();
}

void WebBackend::Present(const ScreenImage& image) { web::HostWrite(output_.Render(image)); }

void WebBackend::Bell() { web::HostWrite(output_.caps().bel); }

bool WebBackend::Pump() {
  char buffer[4096];
  size_t n;
  while ((n = web::HostRead(buffer, sizeof buffer)) > 0) {
    input_.Append(std::string_view(buffer, n), NowMs());
  }
  return input_.Decode(NowMs());
}

void WebBackend::YieldWhenBusy() {
  if (NowMs() - last_yield_ms_ < kBusyMs) return;
  emscripten_sleep(0);
  last_yield_ms_ = NowMs();
}

bool WebBackend::KeyWaiting() {
  YieldWhenBusy();
  Pump();
  return input_.HasKey();
}

uint8_t WebBackend::TakeKey() {
  while (true) {
    Pump();
    input_.ReleasePaste();
    if (input_.HasKey()) return input_.PopKey();
    web::HostWaitInput(input_.EscWaitMs(NowMs()));
    last_yield_ms_ = NowMs();
  }
}

void WebBackend::Sleep(int ms) {
  const uint64_t now = NowMs();
  // The deadline runs on from the last pause, so that many short pauses (a
  // sound cue's steps of a few milliseconds) keep their total length even
  // though each timer fires late.
  if (sleep_deadline_ + kCatchUpMs < now) sleep_deadline_ = now;
  sleep_deadline_ += static_cast<uint64_t>(std::max(ms, 0));
  if (sleep_deadline_ > now) {
    emscripten_sleep(static_cast<unsigned>(sleep_deadline_ - now));
    last_yield_ms_ = NowMs();
  } else {
    YieldWhenBusy();
  }
  Pump();
}

uint64_t WebBackend::NowMs() { return static_cast<uint64_t>(emscripten_get_now()); }

void WebBackend::MouseCall(MouseRegisters& regs) {
  switch (regs.ax) {
    case 3:
      if (!Pump() && !input_.ReleasePaste()) {
        const int esc = input_.EscWaitMs(NowMs());
        web::HostWaitInput(esc >= 0 ? std::min(esc, kMouseIdleMs) : kMouseIdleMs);
        last_yield_ms_ = NowMs();
        Pump();
      }
      input_.ReleasePaste();
      input_.ReadMouse(regs);
      break;
    case 4:
      Pump();
      input_.SetMousePosition(regs.cx, regs.dx);
      break;
    default:
      break;  // 2, hide the pointer: it is never shown
  }
}

}  // namespace quire
