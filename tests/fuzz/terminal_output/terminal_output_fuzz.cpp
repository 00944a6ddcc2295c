// The display's change detection over any sequence of screens. Input: one
// byte that picks the terminal (the ANSI defaults with or without UTF-8
// and direct colour, or one of several terminfo entries), one byte for the
// terminal's size (its top bit: no colour at all), then drawing operations
// on the 80 x 25 screen, each three or more bytes, among them "present"
// (send what changed), "redraw" (send everything again) and "resize" (the
// window changes size, to one that may be too small for the screen).
//
// Property: a terminal that was sent every presentation shows exactly what
// a terminal shows that was sent only the last screen, in full: every cell's
// character, its visible colours and attributes, and the cursor. Both
// terminals are the project's own VT model.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/terminal_caps.h"
#include "console/terminal_output.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vt_screen.h"

namespace {

using quire::ScreenColumns;
using quire::ScreenRows;
using quire::TerminalCaps;
using quire::TerminalOutput;
using quire::bench::VtScreen;

const std::vector<TerminalCaps>& AllCaps() {
  static const std::vector<TerminalCaps> caps = [] {
    std::vector<TerminalCaps> all = {TerminalCaps::Ansi(true, false), TerminalCaps::Ansi(false, false),
                                     TerminalCaps::Ansi(true, true)};
    for (const char* term : {"xterm-256color", "xterm", "screen", "tmux-256color", "linux", "rxvt-unicode", "vt100"}) {
      for (const bool utf8 : {true, false}) all.push_back(TerminalCaps::Load(term, -1, utf8, false));
    }
    return all;
  }();
  return caps;
}

struct Size {
  int columns, rows;
};
constexpr Size kSizes[] = {{80, 25}, {80, 25}, {81, 25}, {80, 26}, {100, 30}, {132, 43}};
// What a window may be resized to: the sizes above, and some too small.
constexpr Size kResizes[] = {{80, 25}, {81, 25}, {80, 26}, {100, 30}, {132, 43}, {79, 25}, {80, 24}, {40, 10}};

// The screen as one sees it: a blank shows its background and no ink;
// reverse swaps the colours; an underline shows under a blank too.
struct Seen {
  char32_t ch;
  int fg, bg;
  bool bold, blink, underline;
  bool operator==(const Seen&) const = default;
};

Seen SeenAt(const VtScreen& vt, int row, int column) {
  const VtScreen::Pen& pen = vt.PenAt(row, column);
  Seen s{vt.CharAt(row, column), pen.fg, pen.bg, pen.bold, pen.blink, pen.underline};
  if (pen.reverse) std::swap(s.fg, s.bg);
  if (s.ch == U' ') s.fg = 0, s.bold = s.blink = false;
  return s;
}

// What the reader's terminal is sent first: the alternate screen, the
// line-drawing set made available, automatic margins off.
void Enter(const TerminalCaps& caps, VtScreen& vt) { vt.Feed(caps.smcup + caps.enacs + caps.rmam); }

// `cursor_shown`: the screen asks for the cursor to be shown; `cursor_placed`:
// it rests in a cell of the screen, shown or not (where a screen reader
// looks). Where a cursor parked off the screen stands does not matter.
void ExpectSameScreen(const VtScreen& shown, const VtScreen& fresh, const TerminalCaps& caps, bool cursor_shown,
                      bool cursor_placed) {
  for (int row = 1; row <= shown.rows(); ++row) {
    for (int column = 1; column <= shown.columns(); ++column) {
      const Seen a = SeenAt(shown, row, column), b = SeenAt(fresh, row, column);
      FUZZ_CHECK(a == b,
                 "row %d column %d: shown U+%X ink %d paper %d bold %d blink %d underline %d, "
                 "drawn afresh U+%X %d %d %d %d %d\nshown:\n%s\nafresh:\n%s",
                 row, column, static_cast<unsigned>(a.ch), a.fg, a.bg, a.bold, a.blink, a.underline,
                 static_cast<unsigned>(b.ch), b.fg, b.bg, b.bold, b.blink, b.underline, shown.Dump().c_str(),
                 fresh.Dump().c_str());
    }
  }
  if (!caps.civis.empty()) {
    FUZZ_CHECK(shown.cursor_visible() == cursor_shown && fresh.cursor_visible() == cursor_shown,
               "cursor wanted %d, shown %d, afresh %d", cursor_shown, shown.cursor_visible(), fresh.cursor_visible());
  }
  if (cursor_placed) {
    FUZZ_CHECK(shown.cursor_row() == fresh.cursor_row() && shown.cursor_column() == fresh.cursor_column(),
               "cursor at %d,%d, afresh at %d,%d", shown.cursor_row(), shown.cursor_column(), fresh.cursor_row(),
               fresh.cursor_column());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quire::fuzz::Choices in(data, size);
  const TerminalCaps& caps = AllCaps()[in.Byte() % AllCaps().size()];
  const uint8_t size_choice = in.Byte();
  Size terminal = kSizes[(size_choice & 0x7F) % std::size(kSizes)];
  const bool mono = (size_choice & 0x80) != 0;

  std::array<uint8_t, quire::CellBytes> cells;
  for (int i = 0; i < quire::CellBytes; i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
  int cursor_column = 1, cursor_row = 26;
  bool cursor_hidden = false;
  auto image = [&] { return quire::ScreenImage{cells.data(), cursor_column, cursor_row, cursor_hidden}; };
  auto cell = [&](int row, int column) -> uint8_t* { return &cells[((row - 1) * ScreenColumns + column - 1) * 2]; };

  TerminalOutput output(caps, mono);
  output.Resize(terminal.columns, terminal.rows);
  VtScreen shown(terminal.columns, terminal.rows);
  Enter(caps, shown);

  while (!in.empty()) {
    const uint8_t op = in.Byte();
    const int row = 1 + in.Byte() % ScreenRows;
    const int column = 1 + in.Byte() % ScreenColumns;
    switch (op % 8) {
      case 0:  // a run of cells, each its own character, in one colour
      case 1: {
        const uint8_t attribute = in.Byte();
        const size_t run = 1 + in.Byte() % 100;
        for (size_t k = 0; k < run && !in.empty(); ++k) {
          const int i = (row - 1) * ScreenColumns + (column - 1) + static_cast<int>(k);
          if (i >= ScreenColumns * ScreenRows) break;
          cells[static_cast<size_t>(i) * 2] = in.Byte();
          cells[static_cast<size_t>(i) * 2 + 1] = attribute;
        }
        break;
      }
      case 2: {  // a rectangle of one character in one colour, as a box
        const uint8_t ch = in.Byte(), attribute = in.Byte();
        const int right = std::min(ScreenColumns, column + in.Byte() % 40);
        const int bottom = std::min(ScreenRows, row + in.Byte() % 12);
        for (int r = row; r <= bottom; ++r) {
          for (int c = column; c <= right; ++c) cell(r, c)[0] = ch, cell(r, c)[1] = attribute;
        }
        break;
      }
      case 3: {  // the text rows moved a line, as a one-line scroll does
        const bool up = op & 0x80;
        constexpr size_t RowBytes = ScreenColumns * 2;
        uint8_t* text = cells.data();
        if (up) {
          std::memmove(text, text + RowBytes, (ScreenRows - 2) * RowBytes);
        } else {
          std::memmove(text + RowBytes, text, (ScreenRows - 2) * RowBytes);
        }
        const int fresh = up ? ScreenRows - 1 : 1;
        const uint8_t attribute = in.Byte();
        for (int c = 1; c <= ScreenColumns; ++c) cell(fresh, c)[0] = ' ', cell(fresh, c)[1] = attribute;
        break;
      }
      case 4:  // the cursor, on the screen or parked below it, shown or resting unseen
        cursor_column = column;
        cursor_row = (op & 0x80) ? 26 : row;
        cursor_hidden = (op & 0x40) != 0;
        break;
      case 5:
        shown.Feed(output.Redraw());
        break;
      case 7:  // the window resized, and the screen drawn again as the backend does
        terminal = kResizes[static_cast<size_t>(row + column) % std::size(kResizes)];
        shown.Resize(terminal.columns, terminal.rows);
        output.Resize(terminal.columns, terminal.rows);
        shown.Feed(output.Redraw());
        break;
      default:
        shown.Feed(output.Render(image()));
        break;
    }
  }
  shown.Feed(output.Render(image()));

  TerminalOutput once(caps, mono);
  once.Resize(terminal.columns, terminal.rows);
  VtScreen fresh(terminal.columns, terminal.rows);
  Enter(caps, fresh);
  fresh.Feed(once.Render(image()));
  const bool placed = once.Fits() && cursor_row <= ScreenRows;
  ExpectSameScreen(shown, fresh, caps, placed && !cursor_hidden, placed);
  return 0;
}
