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
// The most a pause's oversleeping is made up for by the pauses after it:
// enough for the page being built while the opening sweep sounds.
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

void WebBackend::WaitForInput(int timeout_ms) {
  web::HostWaitInput(timeout_ms);
  last_yield_ms_ = NowMs();
  // Time spent waiting for the reader is no timer's lateness.
  overslept_ms_ = 0;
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
    WaitForInput(input_.EscWaitMs(NowMs()));
  }
}

void WebBackend::Sleep(int ms) {
  // Browser timers fire late (by 4 ms at least once nested, far more while
  // the page is busy). What one pause overslept is taken off the next, so a
  // sound cue's many short steps keep their total length; time spent
  // computing between pauses is not.
  const uint64_t owed = std::min(overslept_ms_, kCatchUpMs);
  const uint64_t wanted = static_cast<uint64_t>(std::max(ms, 0));
  if (wanted > owed) {
    const uint64_t start = NowMs();
    const uint64_t target = start + wanted - owed;
    emscripten_sleep(static_cast<unsigned>(target - start));
    const uint64_t now = NowMs();
    overslept_ms_ = now > target ? now - target : 0;
    last_yield_ms_ = now;
  } else {
    overslept_ms_ = owed - wanted;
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
        WaitForInput(esc >= 0 ? std::min(esc, kMouseIdleMs) : kMouseIdleMs);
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
