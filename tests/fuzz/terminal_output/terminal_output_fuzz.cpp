// The display's change detection over any sequence of screens. Input: one
// byte that picks the terminal (the ANSI defaults with or without UTF-8
// and direct colour, or one of several terminfo entries), one byte for the
// terminal's size (its top bit: no colour at all), then drawing operations
// on the screen (80 x 25 at first), each three or more bytes, among them
// "present" (send what changed), "redraw" (send everything again),
// "resize" (the window changes size, to one that may be too small for the
// screen) and "fit" (the screen takes another size, blank). Cells may hold
// their own characters beside their bytes: one-column letters, blanks, and
// values that are no character to send (controls, lone marks, a right half
// without its wide character), as the terminal model has no wide cells.
//
// Property: a terminal that was sent every presentation shows exactly what
// a terminal shows that was sent only the last screen, in full: every cell's
// character, its visible colours and attributes, and the cursor. Both
// terminals are the project's own VT model.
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
constexpr Size kResizes[] = {{80, 25}, {81, 25}, {80, 26}, {100, 30}, {132, 43}, {79, 25},
                             {80, 24}, {40, 10}, {40, 12}, {20, 6},   {141, 44}};
// The sizes a screen fitted to its terminal takes.
constexpr Size kFrames[] = {{80, 25}, {40, 12}, {100, 30}, {132, 43}, {20, 6}, {141, 44}};
// What a cell's text may be: letters and a blank of one column, and what
// the display must show by the cell's byte or as a blank instead.
constexpr uint32_t kTexts[] = {
    U'ж',
    U'Ж',
    U'σ',
    U'ğ',
    U'ı',
    U'é',
    U' ',
    U'a',
    U'€',
    0x1B,
    0x9B,
    0x0301,
    0xD800,
    0x110000,
    quire::WideTail,
    quire::ClusterBase + 60000,  // no cluster of that number
};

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

  int columns = 80, rows = 25;
  std::vector<uint8_t> cells;
  std::vector<uint32_t> texts;
  int cursor_column = 1, cursor_row = 26;
  auto fit = [&](Size size) {
    columns = size.columns;
    rows = size.rows;
    cells.assign(static_cast<size_t>(columns * rows) * 2, ' ');
    for (size_t i = 1; i < cells.size(); i += 2) cells[i] = 0x07;
    texts.assign(cells.size() / 2, 0);
    cursor_column = 1;
    cursor_row = rows + 1;
  };
  fit(Size{80, 25});
  bool cursor_hidden = false;
  auto image = [&] {
    return quire::ScreenImage{cells.data(), cursor_column, cursor_row, cursor_hidden, columns, rows, texts.data()};
  };
  auto index = [&](int row, int column) { return static_cast<size_t>((row - 1) * columns + column - 1); };
  // A cell's byte and attribute, shown by its glyph.
  auto set = [&](size_t i, uint8_t ch, uint8_t attribute) {
    cells[i * 2] = ch;
    cells[i * 2 + 1] = attribute;
    texts[i] = 0;
  };

  TerminalOutput output(caps, mono);
  output.Resize(terminal.columns, terminal.rows);
  VtScreen shown(terminal.columns, terminal.rows);
  Enter(caps, shown);

  while (!in.empty()) {
    const uint8_t op = in.Byte();
    const int row = 1 + in.Byte() % rows;
    const int column = 1 + in.Byte() % columns;
    switch (op % 8) {
      case 0:    // a run of cells, each its own byte, in one colour
      case 1: {  // or each its own character beside its byte
        const uint8_t attribute = in.Byte();
        const size_t run = 1 + in.Byte() % 100;
        for (size_t k = 0; k < run && !in.empty(); ++k) {
          const size_t i = index(row, column) + k;
          if (i >= texts.size()) break;
          set(i, in.Byte(), attribute);
          if (op % 8 == 1) texts[i] = kTexts[in.Byte() % std::size(kTexts)];
        }
        break;
      }
      case 2: {  // a rectangle of one character in one colour, as a box
        const uint8_t ch = in.Byte(), attribute = in.Byte();
        const int right = std::min(columns, column + in.Byte() % 40);
        const int bottom = std::min(rows, row + in.Byte() % 12);
        for (int r = row; r <= bottom; ++r) {
          for (int c = column; c <= right; ++c) set(index(r, c), ch, attribute);
        }
        break;
      }
      case 3: {  // the text rows moved a line, as a one-line scroll does
        if (rows < 3) break;
        const bool up = op & 0x80;
        const auto row_cells = static_cast<size_t>(columns), moved = static_cast<size_t>(rows - 2) * row_cells;
        const size_t from = up ? row_cells : 0, to = up ? 0 : row_cells;
        std::memmove(&cells[to * 2], &cells[from * 2], moved * 2);
        std::memmove(&texts[to], &texts[from], moved * sizeof(uint32_t));
        const int fresh = up ? rows - 1 : 1;
        const uint8_t attribute = in.Byte();
        for (int c = 1; c <= columns; ++c) set(index(fresh, c), ' ', attribute);
        break;
      }
      case 4:  // the cursor, on the screen or parked below it, shown or resting unseen
        cursor_column = column;
        cursor_row = (op & 0x80) ? rows + 1 : row;
        cursor_hidden = (op & 0x40) != 0;
        break;
      case 5:
        shown.Feed(output.Redraw());
        break;
      case 7:
        if (op & 0x80) {  // the screen fitted to another size, blank
          fit(kFrames[static_cast<size_t>(row + column) % std::size(kFrames)]);
          break;
        }
        // the window resized, and the screen drawn again as the backend does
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
  const bool placed = once.Fits() && cursor_row <= rows;
  ExpectSameScreen(shown, fresh, caps, placed && !cursor_hidden, placed);
  return 0;
}
