#include "console/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>

#include "console/web/web_host.h"

namespace quire {

namespace {

// How long the program may run without letting the browser draw and read
// input.
constexpr uint64_t BusyMs = 50;
// The most a pause's oversleeping is made up for by the pauses after it:
// enough for the page being built while the opening sweep sounds.
constexpr uint64_t CatchUpMs = 100;

// The browser terminal, as the terminal backend would see it: ANSI, 24-bit
// colour, UTF-8, exactly the screen's size.
TerminalOutput BrowserTerminal() {
  TerminalOutput output(TerminalCaps::Ansi(true, true));
  output.Resize(ScreenColumns, ScreenRows);
  return output;
}

}  // namespace

WebBackend::WebBackend(bool fitted) : output_(BrowserTerminal()), input_(true), pauses_(CatchUpMs) {
  const TerminalCaps& c = output_.caps();
  web::HostWrite(c.rmam + MouseReportsOn + BracketedPasteOn);
  WebBackend::FitScreens(fitted);
  last_yield_ms_ = NowMs();
}

void WebBackend::FitScreens(bool on) {
  if (on == fitted_) return;
  fitted_ = on;
  if (on) {
    web::HostFitsGrid();
  } else {
    web::HostKeepsBookGrid();
  }
}

void WebBackend::Present(const ScreenImage& image) {
  if (image.columns != output_.columns() || image.rows != output_.rows()) {
    output_.Resize(image.columns, image.rows);
    web::HostResize(image.columns, image.rows);
  }
  web::HostWrite(output_.Render(image));
}

void WebBackend::TerminalSize(int* columns, int* rows) {
  if (!fitted_) {
    *columns = ScreenColumns;
    *rows = ScreenRows;
    return;
  }
  web::HostGridSize(columns, rows);
}

void WebBackend::Bell() { web::HostWrite(output_.caps().bel); }

bool WebBackend::Pump() {
  char buffer[4096];
  size_t n;
  while ((n = web::HostRead(buffer, sizeof buffer)) > 0) {
    input_.Append(std::string_view(buffer, n), NowMs());
  }
  // A view that fits the page hears of a new grid as a key; otherwise the
  // next view asks for the grid afresh.
  if (web::HostTakeResize() && report_resizes_) input_.AddResize();
  return input_.Decode(NowMs());
}

void WebBackend::YieldWhenBusy() {
  if (NowMs() - last_yield_ms_ < BusyMs) return;
  emscripten_sleep(0);
  last_yield_ms_ = NowMs();
}

void WebBackend::WaitForInput(int timeout_ms) {
  web::HostWaitInput(timeout_ms);
  last_yield_ms_ = NowMs();
  pauses_.Restart();
}

bool WebBackend::KeyWaiting() {
  YieldWhenBusy();
  Pump();
  return input_.HasKey();
}

KeyCode WebBackend::TakeKey() {
  while (true) {
    Pump();
    input_.ReleasePaste();
    if (input_.HasKey()) return input_.PopKey();
    WaitForInput(input_.EscWaitMs(NowMs()));
  }
}

void WebBackend::Sleep(int ms) {
  if (const uint64_t sleep = pauses_.SleepFor(ms); sleep > 0) {
    const uint64_t start = NowMs();
    web::HostSleep(static_cast<int>(sleep));
    last_yield_ms_ = NowMs();
    pauses_.Slept(sleep, last_yield_ms_ - start);
  } else {
    YieldWhenBusy();
  }
  Pump();
}

uint64_t WebBackend::NowMs() { return static_cast<uint64_t>(emscripten_get_now()); }

void WebBackend::MouseCall(MouseRegisters& regs) {
  input_.MouseCall(
      regs, [this] { return Pump(); }, [this](int ms) { WaitForInput(ms); }, [this] { return NowMs(); });
}

}  // namespace quire
