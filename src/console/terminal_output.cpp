#include "console/terminal_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quire {

namespace {

// The VGA text palette, by colour number.
constexpr uint8_t kVga[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Text-mode colour numbers put blue in bit 0 and red in bit 2; ANSI numbers
// the other way round. Bit 3 (bright) is the same in both.
int AnsiColour(int colour) {
  constexpr int kSwap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kSwap[colour & 7] | (colour & 8);
}

}  // namespace

TerminalOutput::TerminalOutput(TerminalCaps caps) : caps_(std::move(caps)) {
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
  notice_shown_ = false;
  pen_known_ = false;
  line_drawing_ = -1;
  cursor_visible_ = -1;
  term_row_ = term_column_ = -1;
}

TerminalOutput::Pen TerminalOutput::PenFor(uint8_t attribute) const {
  const int ink = attribute & 0x0F;
  const int paper = (attribute >> 4) & 0x07;
  Pen pen;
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
    const uint8_t* rgb = kVga[number & 15];
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[%d;2;%d;%d;%dm", paper ? 48 : 38, rgb[0], rgb[1], rgb[2]);
    return buf;
  }
  return TerminalCaps::Format(paper ? caps_.setab : caps_.setaf, number);
}

void TerminalOutput::SetPen(std::string& out, uint8_t attribute) {
  const Pen want = PenFor(attribute);
  if (pen_known_ && want == pen_) return;
  // Attributes only go off all together.
  if (!pen_known_ || (pen_.bold && !want.bold) || (pen_.blink && !want.blink) ||
      (pen_.reverse && !want.reverse)) {
    out += caps_.sgr0;
    pen_ = Pen{};
    line_drawing_ = -1;
  }
  if (want.bold && !pen_.bold) out += caps_.bold;
  if (want.blink && !pen_.blink) out += caps_.blink;
  if (want.reverse && !pen_.reverse) out += caps_.reverse;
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
  out += move;
  term_row_ = row;
  term_column_ = column;
}

void TerminalOutput::PutCell(std::string& out, int index) {
  const uint8_t ch = frame_[index * 2];
  SetPen(out, frame_[index * 2 + 1]);
  const Glyph& glyph = caps_.glyphs[ch];
  SetLineDrawing(out, glyph.line_drawing);
  out += glyph.text;
  ++term_column_;
  // In the terminal's last column the cursor's next place depends on the
  // terminal's margin handling: forget it.
  if (term_column_ >= columns_) term_row_ = term_column_ = -1;
}

void TerminalOutput::ShowCursor(std::string& out, int column, int row) {
  const bool on_screen = column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows;
  if (on_screen) {
    MoveTo(out, origin_row_ + row - 1, origin_column_ + column - 1);
    if (cursor_visible_ != 1) out += caps_.cnorm;
    cursor_visible_ = 1;
  } else {
    if (cursor_visible_ != 0) out += caps_.civis;
    cursor_visible_ = 0;
  }
}

void TerminalOutput::ResetState(std::string& out) {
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
  have_frame_ = true;
  if (!Fits()) return RenderNotice();

  std::string out;
  const bool full = !shown_valid_;
  if (full) ResetState(out);
  for (int i = 0; i < ScreenColumns * ScreenRows; ++i) {
    if (!full && frame_[i * 2] == shown_[i * 2] && frame_[i * 2 + 1] == shown_[i * 2 + 1]) continue;
    MoveTo(out, origin_row_ + i / ScreenColumns, origin_column_ + i % ScreenColumns);
    PutCell(out, i);
  }
  shown_ = frame_;
  shown_valid_ = true;
  notice_shown_ = false;
  ShowCursor(out, image.cursor_column, image.cursor_row);
  return out;
}

std::string TerminalOutput::Redraw() {
  Invalidate();
  if (!have_frame_) return Fits() ? std::string() : RenderNotice();
  return Render(ScreenImage{frame_.data(), frame_cursor_column_, frame_cursor_row_});
}

}  // namespace quire
