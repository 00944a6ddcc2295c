// The console on a real terminal: raw input decoded into key codes and
// mouse reports, the screen (80 x 25, or fitted to the terminal) centred on
// the alternate screen, and the terminal given back as it was found on
// every way out.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "console/backend.h"
#include "console/terminal_input.h"
#include "console/terminal_output.h"

namespace quire {

// What the terminal backend is asked to do: the terminal's own facts and
// the settings that concern it.
struct TerminalOptions {
  bool mouse = true;             // report the mouse
  bool truecolor = false;        // COLORTERM is "truecolor" or "24bit"
  bool utf8 = true;              // the locale (LC_ALL, LC_CTYPE, LANG) is UTF-8
  std::string term;              // TERM; empty when unset
  bool alternate_screen = true;  // draw on the alternate screen
  bool mono = false;             // no colour
  // STY is set: a window of GNU screen, which holds a lone Esc back until
  // the next key while mouse reports are on.
  bool inside_screen = false;

  // The terminal's facts as the environment tells them (TERM, COLORTERM,
  // the locale, STY); the settings at their defaults.
  static TerminalOptions FromEnvironment();
};

class TerminalBackend : public Backend {
 public:
  // Null, with a one-line reason in *error, when standard input or output
  // is not a terminal.
  static std::unique_ptr<TerminalBackend> Open(const TerminalOptions& options, std::string* error);
  // The same on given descriptors (a pseudo-terminal in tests). Only one
  // terminal backend exists at a time: the signal handlers are process-wide.
  static std::unique_ptr<TerminalBackend> OpenOn(int in_fd, int out_fd, const TerminalOptions& options,
                                                 std::string* error);
  // Gives the terminal back; when a signal asked the program to end, then
  // raises that signal, with the action it had before the backend opened.
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Gives the terminal back exactly as found: its modes, the cursor shown,
  // the main screen, mouse reporting and paste mode off. Idempotent.
  void Restore();
  // For running a child program: the terminal in its normal mode on the
  // main screen, mouse off. A SIGINT meanwhile is the child's alone.
  void Suspend() override;
  // Back to raw mode, alternate screen and mouse; the next Present redraws
  // everything. Asked to end by a signal meanwhile, it ends the program
  // instead (ProgramEnd).
  void Resume() override;

  // Gives the terminal back from a signal handler (a crash reporter's, for
  // instance): async-signal-safe, and a no-op once done.
  static void RestoreFromSignal();

  void Present(const ScreenImage& image) override;
  void Bell() override;
  bool KeyWaiting() override;
  KeyCode TakeKey() override;
  void Sleep(int ms) override;
  uint64_t NowMs() override;
  bool MouseDriverPresent() override { return options_.mouse; }
  // No colour: asked for, or the terminal has none. The program's colours
  // should then be the ones meant for no colour.
  bool mono() const { return options_.mono; }
  void MouseCall(MouseRegisters& regs) override;
  void AcceptPaste(bool on) override { input_.AcceptPaste(on); }
  bool TakePaste(std::string* text) override { return input_.TakePaste(text); }
  // The locale is UTF-8: the cells' own characters are sent.
  bool ShowsUnicode() override { return output_.caps().utf8; }
  // The terminal's size as last measured, a change not yet seen measured first.
  void TerminalSize(int* columns, int* rows) override;
  // While on, a change of size measures the terminal and queues the key
  // 0, ScanResize for the program, which then presents a frame that fits;
  // off, the last frame is drawn again at once for the new size.
  void ReportResizes(bool on) override { report_resizes_ = on; }

 private:
  TerminalBackend(int in_fd, int out_fd, const TerminalOptions& options, TerminalCaps caps, const termios& saved);
  void Enter();
  // Enter, after the terminal was given back for a while.
  void EnterAgain();
  void QuerySize();
  // Takes a resize the signal handler noted: measures the terminal, then
  // redraws or, while resizes are reported, queues their key.
  void TakeResize(bool redraw);
  void HandleSignals();
  // Throws ProgramEnd when a signal asked the program to end.
  static void EndIfAsked();
  bool Pump();
  void ReadAvailable();
  void WaitInput(int timeout_ms);
  int EscWaitMs();
  void Write(const std::string& bytes);
  [[noreturn]] void TerminalLost();

  int in_fd_, out_fd_;
  TerminalOptions options_;
  TerminalOutput output_;
  termios raw_;
  std::string enter_;    // takes the terminal over: screen, margins, mouse, paste
  bool active_ = false;  // raw mode and the alternate screen are ours
  bool lost_ = false;    // the terminal has gone away
  int empty_reads_ = 0;  // readable without bytes: the terminal hung up
  bool report_resizes_ = false;
  TerminalInput input_;  // keys and the mouse driver, from what the terminal sends
};

}  // namespace quire
