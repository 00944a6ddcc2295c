// The console in a web page: the cells drawn in a browser terminal by the
// same escape sequences the terminal backend sends, and keys and mouse
// reports from that terminal decoded by the same decoder. Waiting suspends
// the program so that the browser keeps running. The browser terminal takes
// the size of each screen presented: a book's 80 x 25, or a screen fitted
// to the grid the page has room for.
#pragma once

#include <cstdint>
#include <string>

#include "console/backend.h"
#include "console/terminal_input.h"
#include "console/terminal_output.h"
#include "console/web/pause_schedule.h"

namespace quire {

class WebBackend : public Backend {
 public:
  // fitted: the terminal's size is the page's grid, which a text file's
  // views fit themselves to; otherwise it is the book's 80 x 25 (until
  // FitScreens says otherwise).
  explicit WebBackend(bool fitted);

  void Present(const ScreenImage& image) override;
  void Bell() override;
  bool KeyWaiting() override;
  KeyCode TakeKey() override;
  void Sleep(int ms) override;
  uint64_t NowMs() override;
  bool MouseDriverPresent() override { return true; }
  void MouseCall(MouseRegisters& regs) override;
  void AcceptPaste(bool on) override { input_.AcceptPaste(on); }
  bool TakePaste(std::string* text) override { return input_.TakePaste(text); }
  bool ShowsUnicode() override { return true; }
  void TerminalSize(int* columns, int* rows) override;
  void ReportResizes(bool on) override { report_resizes_ = on; }
  void FitScreens(bool on) override;

 private:
  bool Pump();
  // Suspends until input arrives or timeout_ms pass (-1: no timeout).
  void WaitForInput(int timeout_ms);
  // Lets the browser draw and take input when the program has run for a
  // while without waiting (a long search, a big chapter loading).
  void YieldWhenBusy();

  TerminalOutput output_;
  TerminalInput input_;
  bool fitted_ = false;
  bool report_resizes_ = false;
  uint64_t last_yield_ms_ = 0;
  PauseSchedule pauses_;
};

}  // namespace quire
