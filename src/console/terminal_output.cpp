#include "console/terminal_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quire {

namespace {

// The VGA text palette, by colour number.
constexpr uint8_t VgaPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Text-mode colour numbers put blue in bit 0 and red in bit 2; ANSI numbers
// the other way round. Bit 3 (bright) is the same in both.
int AnsiColour(int colour) {
  constexpr int BiosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return BiosToAnsi[colour & 7] | (colour & 8);
}

// Where a cell's two bytes lie in a screen image: its character, then its
// attribute.
size_t CharByte(int cell) { return static_cast<size_t>(cell) * 2; }
size_t AttrByte(int cell) { return CharByte(cell) + 1; }

}  // namespace

TerminalOutput::TerminalOutput(TerminalCaps caps, bool mono) : caps_(std::move(caps)), mono_(mono) {
  for (const Glyph& g : caps_.glyphs) uses_line_drawing_ = uses_line_drawing_ || g.line_drawing;
}

void TerminalOutput::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  origin_column_ = std::max(0, (columns - ScreenColumns) / 2);
  origin_row_ = std::max(0, (rows - ScreenRows) / 2);
  Invalidate();
}

void TerminalOutput::Invalidate() {
  shown_valid_ = false;
  region_set_ = false;
  notice_shown_ = false;
  pen_known_ = false;
  line_drawing_ = -1;
  cursor_visible_ = -1;
  term_row_ = term_column_ = -1;
}

TerminalOutput::Pen TerminalOutput::PenFor(uint8_t attribute, uint8_t ch) const {
  const int ink = attribute & 0x0F;
  const int paper = (attribute >> 4) & 0x07;
  Pen pen;
  if (mono_) {
    pen.bold = ink >= 8 && !caps_.bold.empty();
    pen.reverse = paper != 0 && !caps_.reverse.empty();
    // A blinking blank shows nothing, so it gets no underline either.
    pen.underline = (attribute & 0x80) && ch != ' ' && !caps_.underline.empty();
    return pen;
  }
  pen.blink = (attribute & 0x80) && !caps_.blink.empty();
  if (caps_.truecolor) {
    pen.ink = ink;
    pen.paper = paper;
  } else if (caps_.colors >= 16) {
    pen.ink = AnsiColour(ink);
    pen.paper = AnsiColour(paper);
  } else if (caps_.colors >= 8) {
    // Eight colours: a bright ink is the dark one in bold.
    pen.ink = AnsiColour(ink & 7);
    pen.paper = AnsiColour(paper);
    pen.bold = ink >= 8 && !caps_.bold.empty();
  } else {
    // No colour: bright ink in bold, any paper but black in reverse.
    pen.bold = ink >= 8 && !caps_.bold.empty();
    pen.reverse = paper != 0 && !caps_.reverse.empty();
  }
  return pen;
}

std::string TerminalOutput::Colour(bool paper, int number) const {
  if (number < 0) return {};
  if (caps_.truecolor) {
    const uint8_t* rgb = VgaPalette[number & 15];
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[%d;2;%d;%d;%dm", paper ? 48 : 38, rgb[0], rgb[1], rgb[2]);
    return buf;
  }
  return TerminalCaps::Format(paper ? caps_.setab : caps_.setaf, number);
}

void TerminalOutput::SetPen(std::string& out, uint8_t attribute, uint8_t ch) {
  const Pen want = PenFor(attribute, ch);
  if (pen_known_ && want == pen_) return;
  // Attributes only go off all together.
  if (!pen_known_ || (pen_.bold && !want.bold) || (pen_.blink && !want.blink) || (pen_.reverse && !want.reverse) ||
      (pen_.underline && !want.underline)) {
    out += caps_.sgr0;
    pen_ = Pen{};
    line_drawing_ = -1;
  }
  if (want.bold && !pen_.bold) out += caps_.bold;
  if (want.blink && !pen_.blink) out += caps_.blink;
  if (want.reverse && !pen_.reverse) out += caps_.reverse;
  if (want.underline && !pen_.underline) out += caps_.underline;
  if (want.ink != pen_.ink) out += Colour(false, want.ink);
  if (want.paper != pen_.paper) out += Colour(true, want.paper);
  pen_ = want;
  pen_known_ = true;
}

void TerminalOutput::SetLineDrawing(std::string& out, bool on) {
  if (!uses_line_drawing_ || line_drawing_ == static_cast<int>(on)) return;
  out += on ? caps_.smacs : caps_.rmacs;
  line_drawing_ = on;
}

void TerminalOutput::MoveTo(std::string& out, int row, int column) {
  if (term_row_ == row && term_column_ == column) return;
  std::string move = TerminalCaps::Format(caps_.cup, row, column);
  if (term_row_ == row && term_column_ >= 0 && column > term_column_ && !caps_.cuf.empty()) {
    std::string right = TerminalCaps::Format(caps_.cuf, column - term_column_);
    if (!right.empty() && right.size() < move.size()) move = std::move(right);
  }
  // To the start of the next row: CR LF, unless that line feed would
  // scroll (on the last row, or the scroll region's last).
  const bool feed_scrolls = row >= rows_ || (region_set_ && term_row_ == origin_row_ + ScreenRows - 2);
  if (term_row_ >= 0 && row == term_row_ + 1 && column == origin_column_ && !feed_scrolls) {
    std::string next = "\r\n";
    if (column > 0) next += TerminalCaps::Format(caps_.cuf, column);
    if ((column == 0 || !caps_.cuf.empty()) && next.size() < move.size()) move = std::move(next);
  }
  out += move;
  term_row_ = row;
  term_column_ = column;
}

void TerminalOutput::PutCell(std::string& out, int index) {
  const uint8_t ch = frame_[CharByte(index)];
  SetPen(out, frame_[AttrByte(index)], ch);
  const Glyph& glyph = caps_.glyphs[ch];
  SetLineDrawing(out, glyph.line_drawing);
  out += glyph.text();
  ++term_column_;
  // In the terminal's last column the cursor's next place depends on the
  // terminal's margin handling: forget it.
  if (term_column_ >= columns_) term_row_ = term_column_ = -1;
}

void TerminalOutput::ShowCursor(std::string& out, int column, int row, bool hidden) {
  const bool on_screen = column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows;
  if (on_screen) {
    MoveTo(out, origin_row_ + row - 1, origin_column_ + column - 1);
    const int visible = hidden ? 0 : 1;
    if (cursor_visible_ != visible) out += hidden ? caps_.civis : caps_.cnorm;
    cursor_visible_ = visible;
  } else {
    if (cursor_visible_ != 0) out += caps_.civis;
    cursor_visible_ = 0;
  }
}

void TerminalOutput::ResetState(std::string& out) {
  // A scroll region sent before is still in force in the terminal, whatever
  // was forgotten since: a line feed at its foot would scroll the new frame.
  if (region_sent_) {
    out += TerminalCaps::Format(caps_.csr, 0, rows_ - 1);
    region_sent_ = false;
  }
  out += caps_.sgr0;
  pen_ = Pen{};
  pen_known_ = true;
  line_drawing_ = -1;
  SetLineDrawing(out, false);
  out += caps_.clear;
  term_row_ = term_column_ = 0;
}

std::string TerminalOutput::RenderNotice() {
  if (notice_shown_) return {};
  std::string out;
  ResetState(out);
  const std::string notice(SizeNotice);
  out += notice.substr(0, static_cast<size_t>(std::max(0, columns_ - 1)));
  term_row_ = term_column_ = -1;
  if (cursor_visible_ != 0) out += caps_.civis;
  cursor_visible_ = 0;
  notice_shown_ = true;
  shown_valid_ = false;
  return out;
}

std::string TerminalOutput::Render(const ScreenImage& image) {
  if (image.cells != frame_.data()) std::memcpy(frame_.data(), image.cells, CellBytes);
  frame_cursor_column_ = image.cursor_column;
  frame_cursor_row_ = image.cursor_row;
  frame_cursor_hidden_ = image.cursor_hidden;
  have_frame_ = true;
  if (!Fits()) return RenderNotice();

  std::string out;
  const bool full = !shown_valid_;
  if (full) {
    ResetState(out);
  } else if (std::memcmp(frame_.data(), shown_.data(), CellBytes) == 0) {
    ShowCursor(out, image.cursor_column, image.cursor_row, image.cursor_hidden);
    return out;
  } else {
    ScrollIfShifted(out);
  }
  for (int row = 0; row < ScreenRows; ++row) DrawRowChanges(out, row, full);
  shown_ = frame_;
  shown_valid_ = true;
  notice_shown_ = false;
  ShowCursor(out, image.cursor_column, image.cursor_row, image.cursor_hidden);
  return out;
}

void TerminalOutput::DrawRowChanges(std::string& out, int row, bool full) {
  for (int column = 0; column < ScreenColumns; ++column) {
    const int i = row * ScreenColumns + column;
    if (!full && frame_[CharByte(i)] == shown_[CharByte(i)] && frame_[AttrByte(i)] == shown_[AttrByte(i)]) continue;
    MoveToCell(out, row, column);
    if (EraseRowEnd(out, row, column)) return;
    PutCell(out, i);
  }
}

void TerminalOutput::MoveToCell(std::string& out, int row, int column) {
  const int term_row = origin_row_ + row;
  const int term_column = origin_column_ + column;
  // Onto the next row near its start: CR LF, then its first cells again.
  const bool feed_scrolls = term_row >= rows_ || (region_set_ && term_row_ == origin_row_ + ScreenRows - 2);
  if (term_row == term_row_ + 1 && term_row_ >= 0 && origin_column_ == 0 && column > 0 && column <= 4 &&
      !feed_scrolls && pen_known_) {
    out += "\r\n";
    term_row_ = term_row;
    term_column_ = 0;
  }
  const int gap = term_column - term_column_;
  if (term_row == term_row_ && gap > 0 && gap <= 4 && pen_known_) {
    // The cells in between are unchanged: writing them again costs their
    // glyphs, which for a short gap is less than a cursor move.
    const int first = row * ScreenColumns + (term_column_ - origin_column_);
    size_t cost = 0;
    bool same_pen = true;
    for (int k = 0; k < gap && same_pen; ++k) {
      const int i = first + k;
      const Glyph& glyph = caps_.glyphs[frame_[CharByte(i)]];
      same_pen = PenFor(frame_[AttrByte(i)], frame_[CharByte(i)]) == pen_ &&
                 (!uses_line_drawing_ || line_drawing_ == static_cast<int>(glyph.line_drawing));
      cost += glyph.size;
    }
    const std::string move = TerminalCaps::Format(caps_.cuf, gap);
    if (same_pen && (move.empty() || cost <= move.size())) {
      for (int k = 0; k < gap; ++k) PutCell(out, first + k);
      return;
    }
  }
  MoveTo(out, term_row, term_column);
}

bool TerminalOutput::EraseRowEnd(std::string& out, int row, int column) {
  // Erasing to the terminal's edge would colour the margin of a wider
  // terminal; erasing a counted run stays inside the screen.
  const bool to_edge = origin_column_ + ScreenColumns == columns_ && !caps_.el.empty();
  if (!caps_.bce || (caps_.ech.empty() && !to_edge)) return false;
  const int first = row * ScreenColumns + column;
  const int count = ScreenColumns - column;
  const uint8_t attribute = frame_[AttrByte(first)];
  for (int k = 0; k < count; ++k) {
    const int i = first + k;
    if (frame_[CharByte(i)] != ' ' || frame_[AttrByte(i)] != attribute) return false;
  }
  const std::string erase = to_edge ? caps_.el : TerminalCaps::Format(caps_.ech, count);
  if (erase.size() >= static_cast<size_t>(count) || PenFor(attribute).reverse) return false;
  SetPen(out, attribute);
  out += erase;
  return true;
}

void TerminalOutput::ScrollIfShifted(std::string& out) {
  if (caps_.csr.empty() || caps_.ind.empty() || caps_.ri.empty()) return;
  constexpr int TextRows = ScreenRows - 1;  // the status row never scrolls
  constexpr size_t RowBytes = ScreenColumns * 2;
  auto same_rows = [&](size_t frame_row, size_t shown_row, size_t rows) {
    return std::memcmp(&frame_[frame_row * RowBytes], &shown_[shown_row * RowBytes], rows * RowBytes) == 0;
  };
  if (same_rows(0, 0, TextRows)) return;
  const bool up = same_rows(0, 1, TextRows - 1);
  const bool down = !up && same_rows(1, 0, TextRows - 1);
  if (!up && !down) return;

  // In a wider terminal the line scrolled in must be blank in the default
  // colours, which keeps the margins as they were (a margin may be on the
  // right only); without margins it is drawn over in full anyway.
  if (columns_ > ScreenColumns) {
    out += caps_.sgr0;
    pen_ = Pen{};
    pen_known_ = true;
    line_drawing_ = -1;
  }
  // The scroll region stays set to the text rows until the screen is drawn
  // afresh; moving the cursor is not bound by it, and the way out resets it.
  if (!region_set_) {
    out += TerminalCaps::Format(caps_.csr, origin_row_, origin_row_ + TextRows - 1);
    region_set_ = true;
    region_sent_ = true;
    term_row_ = term_column_ = -1;  // setting the region homes the cursor
  }
  if (up) {
    MoveTo(out, origin_row_ + TextRows - 1, origin_column_);
    out += caps_.ind;
    std::memmove(&shown_[0], &shown_[RowBytes], (TextRows - 1) * RowBytes);
  } else {
    MoveTo(out, origin_row_, origin_column_);
    out += caps_.ri;
    std::memmove(&shown_[RowBytes], &shown_[0], (TextRows - 1) * RowBytes);
  }
  // After a line feed or reverse index the cursor stays in its cell.
  // The new line is drawn in full: mark it unlike anything it will hold.
  const int fresh = up ? TextRows - 1 : 0;
  for (int c = 0; c < ScreenColumns; ++c) {
    const size_t i = AttrByte(fresh * ScreenColumns + c);
    shown_[i] = static_cast<uint8_t>(frame_[i] ^ 0xFF);
  }
}

std::string TerminalOutput::Redraw() {
  Invalidate();
  if (!have_frame_) return Fits() ? std::string() : RenderNotice();
  return Render(ScreenImage{frame_.data(), frame_cursor_column_, frame_cursor_row_, frame_cursor_hidden_});
}

}  // namespace quire
