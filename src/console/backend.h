// The seam between the console contract and the machine it runs on.
//
// Everything above the console (toolkit, viewer, shell) talks to the screen,
// keyboard, mouse, speaker and clock only through the console operations
// (screen.h, keyboard.h, mouse services in the toolkit). Those operations in
// turn reach the outside world through one Backend: the real terminal for the
// reader; tests and benchmarks install their own (tests/support).
#pragma once

#include <cstdint>
#include <string>

#include "console/key_codes.h"
#include "system/speaker.h"

namespace quire {

// The cells and cursor that a backend presents. Cells are CellMemory's
// bytes, `columns` a row, `rows` rows (80 x 25: its 4,000 bytes); the cursor
// is 1-based absolute screen position and is on the screen only inside them.
struct ScreenImage {
  const uint8_t* cells;
  int cursor_column;
  int cursor_row;
  // The cursor rests in its cell without being shown: where a braille
  // display or screen reader should look.
  bool cursor_hidden = false;
  int columns = 80;
  int rows = 25;
  // CellText's values for the cells, or null where every cell shows its
  // byte's glyph.
  const uint32_t* text = nullptr;
};

// One call of the mouse driver: a service number and three parameters in,
// four words back (button state in bx, column in cx, row in dx).
struct MouseRegisters {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows the image if it changed since the last presentation. The console
  // calls this before every wait or poll for input and before every pause.
  virtual void Present(const ScreenImage& image) = 0;
  // The bell character (7) was written.
  virtual void Bell() = 0;

  // Keyboard: key codes, a key without a character code arriving as 0 and
  // then its scan code. KeyWaiting never blocks; TakeKey waits for a key.
  virtual bool KeyWaiting() = 0;
  virtual KeyCode TakeKey() = 0;

  // Sleeps for ms milliseconds on the backend's clock; keys stay waiting.
  virtual void Sleep(int ms) = 0;
  // Milliseconds on the backend's monotonic clock.
  virtual uint64_t NowMs() = 0;

  // The mouse driver: whether one is there, and one call of it.
  virtual bool MouseDriverPresent() = 0;
  virtual void MouseCall(MouseRegisters& regs) = 0;

  // Around running a child program: the terminal in its normal mode for the
  // child, then back to the program's own with a full redraw.
  virtual void Suspend() {}
  virtual void Resume() {}

  // Pasted text is one event, never a run of keys. While a line editor
  // accepts pastes, a finished one is announced as the extended key
  // 0, ScanPaste and TakePaste gives its text; otherwise pastes are dropped
  // whole. A backend without pastes keeps these.
  virtual void AcceptPaste(bool) {}
  virtual bool TakePaste(std::string*) { return false; }

  // Whether the cells' own characters (CellText) can be shown, beyond code
  // page 437's glyphs: a UTF-8 terminal, a browser.
  virtual bool ShowsUnicode() { return false; }
  // The cells the terminal has, for a view that fits its screen to them.
  virtual void TerminalSize(int* columns, int* rows) {
    *columns = 80;
    *rows = 25;
  }
  // While on, a change of the terminal's size arrives as the extended key
  // 0, ScanResize (a fitted view lays itself out again); off, the backend
  // handles a resize on its own, as for the 80 x 25 screen.
  virtual void ReportResizes(bool) {}
  // Whether the screens to come may fit themselves to the terminal (an
  // EPUB book's, a text file's) or are the book's 80 x 25: a shelf says so
  // around each book it opens. A terminal fits them always; the web page
  // changes its grid.
  virtual void FitScreens(bool) {}
};

// The backend and speaker in force. Set once by the program entry (or a
// test) before any console operation.
extern Backend* ActiveBackend;
extern Speaker* ActiveSpeaker;

// Set by the break key's signal handler; checked at the next key read or
// screen write, which then ends the program with exit code 255.
extern volatile int BreakRequested;

// The signal that asked the program to end (SIGTERM, SIGHUP, ...), noted
// by its handler; 0 while none has. The backend's next wait or pause then
// ends the program (ProgramEnd, exit code 128 and the signal), so that
// what it holds is saved and removed on the way out; the terminal backend,
// once gone, ends the process by that very signal.
extern volatile int EndSignal;

// Thrown to end the program with an exit code: by ShutDown (0) and by the
// break key (255). The entry point catches it, gives the terminal back and
// returns the code.
struct ProgramEnd {
  int exit_code;
};

}  // namespace quire
