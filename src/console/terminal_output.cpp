#include "console/terminal_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text/char_width.h"
#include "text/cp437.h"
#include "text/utf8_decode.h"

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

// The columns a cell's own character takes on the terminal, 1 or 2, or 0
// when it is nothing a terminal may be sent as text (a control, a mark
// alone, no character at all): such a cell shows its byte's glyph.
int SendableWidth(uint32_t text) {
  if (IsCluster(text)) {
    const std::string_view utf8 = CellCluster(text);
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    int width = 0;
    for (size_t at = 0, length = 0; at < utf8.size(); at += length) {
      const char32_t unit = DecodeUtf8(p + at, utf8.size() - at, &length);
      const int unit_width = IsNotUtf8(unit) ? WidthControl : CharWidth(unit);
      if (unit_width == WidthControl || (at == 0 && unit_width == 0)) return 0;
      if (at == 0) width = unit_width;
    }
    return width;
  }
  if (text >= NotUtf8 || (text >= 0xD800 && text <= 0xDFFF)) return 0;
  const int width = CharWidth(text);
  return width == 1 || width == 2 ? width : 0;
}

// What a cell of a row sends, from the cells' own characters: 0 for its
// byte's glyph; its character when that can be sent and, for a wide one,
// its right half (WideTail) follows in the row; a blank for a wide
// character without its right half or a right half without its character,
// so that no half of one is left on the terminal.
uint32_t NormalText(const uint32_t* row, int column, int columns) {
  const uint32_t text = row[column];
  if (text == 0) return 0;
  if (text == WideTail)
    return column > 0 && row[column - 1] != WideTail && SendableWidth(row[column - 1]) == 2 ? text : U' ';
  const int width = SendableWidth(text);
  if (width == 2) return column + 1 < columns && row[column + 1] == WideTail ? text : U' ';
  return width == 1 ? text : 0;
}

}  // namespace

TerminalOutput::TerminalOutput(TerminalCaps caps, bool mono) : caps_(std::move(caps)), mono_(mono) {
  for (const Glyph& g : caps_.glyphs) uses_line_drawing_ = uses_line_drawing_ || g.line_drawing;
  frame_.resize(CellBytes);
  frame_text_.resize(CellBytes / 2);
}

void TerminalOutput::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  PlaceFrame();
  Invalidate();
}

void TerminalOutput::PlaceFrame() {
  origin_column_ = std::max(0, (columns_ - frame_columns_) / 2);
  origin_row_ = std::max(0, (rows_ - frame_rows_) / 2);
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
  const bool feed_scrolls = row >= rows_ || (region_set_ && term_row_ == origin_row_ + frame_rows_ - 2);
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
  const uint32_t text = FrameText(index);
  if (text == 0) {
    SetPen(out, frame_[AttrByte(index)], ch);
    const Glyph& glyph = caps_.glyphs[ch];
    SetLineDrawing(out, glyph.line_drawing);
    out += glyph.text();
    ++term_column_;
  } else if (text != WideTail) {
    // The cell's own character, never from the line-drawing set; a wide
    // one's right half (the next cell) comes with it.
    SetPen(out, frame_[AttrByte(index)], text == U' ' ? ' ' : 'x');
    SetLineDrawing(out, false);
    if (IsCluster(text)) {
      out += CellCluster(text);
    } else {
      AppendUtf8(out, text);
    }
    const bool wide = (index + 1) % frame_columns_ != 0 && FrameText(index + 1) == WideTail;
    term_column_ += wide ? 2 : 1;
  }
  // In the terminal's last column the cursor's next place depends on the
  // terminal's margin handling: forget it.
  if (term_column_ >= columns_) term_row_ = term_column_ = -1;
}

void TerminalOutput::ShowCursor(std::string& out, int column, int row, bool hidden) {
  const bool on_screen = column >= 1 && column <= frame_columns_ && row >= 1 && row <= frame_rows_;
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
  std::string notice(SizeNotice);
  if (frame_columns_ != ScreenColumns || frame_rows_ != ScreenRows) {
    notice =
        "Quire needs a terminal of at least " + std::to_string(frame_columns_) + " x " + std::to_string(frame_rows_);
  }
  out += notice.substr(0, static_cast<size_t>(std::max(0, columns_ - 1)));
  term_row_ = term_column_ = -1;
  if (cursor_visible_ != 0) out += caps_.civis;
  cursor_visible_ = 0;
  notice_shown_ = true;
  shown_valid_ = false;
  return out;
}

void TerminalOutput::TakeFrame(const ScreenImage& image) {
  const int columns = std::clamp(image.columns, 1, MaxScreenColumns);
  const int rows = std::clamp(image.rows, 1, MaxScreenRows);
  if (columns != frame_columns_ || rows != frame_rows_) {
    frame_columns_ = columns;
    frame_rows_ = rows;
    const auto cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    frame_.resize(cells * 2);
    frame_text_.resize(cells);
    PlaceFrame();
    Invalidate();
  }
  if (image.cells != frame_.data()) std::memcpy(frame_.data(), image.cells, frame_.size());
  if (image.text != frame_text_.data()) NormaliseText(image.text);
  frame_cursor_column_ = image.cursor_column;
  frame_cursor_row_ = image.cursor_row;
  frame_cursor_hidden_ = image.cursor_hidden;
  have_frame_ = true;
}

void TerminalOutput::NormaliseText(const uint32_t* text) {
  // A terminal that cannot show the characters shows every cell's glyph.
  if (text == nullptr || !caps_.utf8) {
    if (frame_has_text_) std::fill(frame_text_.begin(), frame_text_.end(), 0);
    frame_has_text_ = false;
    return;
  }
  uint32_t any = 0;
  for (int row = 0; row < frame_rows_; ++row) {
    const size_t first = static_cast<size_t>(row) * static_cast<size_t>(frame_columns_);
    for (int column = 0; column < frame_columns_; ++column) {
      const uint32_t normal = NormalText(text + first, column, frame_columns_);
      frame_text_[first + static_cast<size_t>(column)] = normal;
      any |= normal;
    }
  }
  frame_has_text_ = any != 0;
}

bool TerminalOutput::SameCell(int index) const {
  const auto i = static_cast<size_t>(index);
  return frame_[CharByte(index)] == shown_[CharByte(index)] && frame_[AttrByte(index)] == shown_[AttrByte(index)] &&
         (!(frame_has_text_ || shown_has_text_) || frame_text_[i] == shown_text_[i]);
}

bool TerminalOutput::SameRows(int frame_row, int shown_row, int count) const {
  const auto columns = static_cast<size_t>(frame_columns_);
  const auto cells = static_cast<size_t>(count) * columns;
  const size_t from = static_cast<size_t>(frame_row) * columns, to = static_cast<size_t>(shown_row) * columns;
  return std::memcmp(&frame_[from * 2], &shown_[to * 2], cells * 2) == 0 &&
         (!(frame_has_text_ || shown_has_text_) ||
          std::memcmp(&frame_text_[from], &shown_text_[to], cells * sizeof(uint32_t)) == 0);
}

std::string TerminalOutput::Render(const ScreenImage& image) {
  TakeFrame(image);
  if (!Fits()) return RenderNotice();

  std::string out;
  const bool full = !shown_valid_;
  if (full) {
    ResetState(out);
  } else if (SameRows(0, 0, frame_rows_)) {
    ShowCursor(out, image.cursor_column, image.cursor_row, image.cursor_hidden);
    return out;
  } else {
    ScrollIfShifted(out);
  }
  for (int row = 0; row < frame_rows_; ++row) DrawRowChanges(out, row, full);
  shown_ = frame_;
  // Planes of nothing but glyphs (every book screen) are equal already.
  if (frame_has_text_ || shown_has_text_ || shown_text_.size() != frame_text_.size()) shown_text_ = frame_text_;
  shown_has_text_ = frame_has_text_;
  shown_valid_ = true;
  notice_shown_ = false;
  ShowCursor(out, image.cursor_column, image.cursor_row, image.cursor_hidden);
  return out;
}

void TerminalOutput::DrawRowChanges(std::string& out, int row, bool full) {
  if (!full && SameRows(row, row, 1)) return;
  const int first = row * frame_columns_;
  for (int column = 0; column < frame_columns_; ++column) {
    if (!full && SameCell(first + column)) continue;
    // A wide character is drawn whole, from its left half.
    const int start = FrameText(first + column) == WideTail ? column - 1 : column;
    MoveToCell(out, row, start);
    if (EraseRowEnd(out, row, start)) return;
    PutCell(out, first + start);
    if (start + 1 < frame_columns_ && FrameText(first + start + 1) == WideTail) {
      column = start + 1;
    }
  }
}

void TerminalOutput::MoveToCell(std::string& out, int row, int column) {
  const int term_row = origin_row_ + row;
  const int term_column = origin_column_ + column;
  // Onto the next row near its start: CR LF, then its first cells again.
  const bool feed_scrolls = term_row >= rows_ || (region_set_ && term_row_ == origin_row_ + frame_rows_ - 2);
  if (term_row == term_row_ + 1 && term_row_ >= 0 && origin_column_ == 0 && column > 0 && column <= 4 &&
      !feed_scrolls && pen_known_) {
    out += "\r\n";
    term_row_ = term_row;
    term_column_ = 0;
  }
  const int gap = term_column - term_column_;
  // (Only from a cell of the screen: a full draw starts from the terminal's
  // home, which is in the margin of a screen centred in a wider terminal.)
  if (term_row == term_row_ && gap > 0 && gap <= 4 && term_column_ >= origin_column_ && pen_known_) {
    // The cells in between are unchanged: writing them again costs their
    // glyphs, which for a short gap is less than a cursor move.
    const int first = row * frame_columns_ + (term_column_ - origin_column_);
    size_t cost = 0;
    bool same_pen = true;
    for (int k = 0; k < gap && same_pen; ++k) {
      const int i = first + k;
      const Glyph& glyph = caps_.glyphs[frame_[CharByte(i)]];
      // Only cells shown by their glyph are written again on the way.
      same_pen = FrameText(i) == 0 && PenFor(frame_[AttrByte(i)], frame_[CharByte(i)]) == pen_ &&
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
  const bool to_edge = origin_column_ + frame_columns_ == columns_ && !caps_.el.empty();
  if (!caps_.bce || (caps_.ech.empty() && !to_edge)) return false;
  const int first = row * frame_columns_ + column;
  const int count = frame_columns_ - column;
  const uint8_t attribute = frame_[AttrByte(first)];
  for (int k = 0; k < count; ++k) {
    const int i = first + k;
    if (frame_[CharByte(i)] != ' ' || frame_[AttrByte(i)] != attribute || FrameText(i) != 0) {
      return false;
    }
  }
  const std::string erase = to_edge ? caps_.el : TerminalCaps::Format(caps_.ech, count);
  if (erase.size() >= static_cast<size_t>(count) || PenFor(attribute).reverse) return false;
  SetPen(out, attribute);
  out += erase;
  return true;
}

void TerminalOutput::ScrollIfShifted(std::string& out) {
  const int text_rows = frame_rows_ - 1;  // the status row never scrolls
  if (caps_.csr.empty() || caps_.ind.empty() || caps_.ri.empty() || text_rows < 2) return;
  if (SameRows(0, 0, text_rows)) return;
  const bool up = SameRows(0, 1, text_rows - 1);
  const bool down = !up && SameRows(1, 0, text_rows - 1);
  if (!up && !down) return;

  // In a wider terminal the line scrolled in must be blank in the default
  // colours, which keeps the margins as they were (a margin may be on the
  // right only); without margins it is drawn over in full anyway.
  if (columns_ > frame_columns_) {
    out += caps_.sgr0;
    pen_ = Pen{};
    pen_known_ = true;
    line_drawing_ = -1;
  }
  // The scroll region stays set to the text rows until the screen is drawn
  // afresh; moving the cursor is not bound by it, and the way out resets it.
  if (!region_set_) {
    out += TerminalCaps::Format(caps_.csr, origin_row_, origin_row_ + text_rows - 1);
    region_set_ = true;
    region_sent_ = true;
    term_row_ = term_column_ = -1;  // setting the region homes the cursor
  }
  const auto row_cells = static_cast<size_t>(frame_columns_);
  const size_t moved = static_cast<size_t>(text_rows - 1) * row_cells;
  const size_t from = up ? row_cells : 0, to = up ? 0 : row_cells;
  MoveTo(out, up ? origin_row_ + text_rows - 1 : origin_row_, origin_column_);
  out += up ? caps_.ind : caps_.ri;
  std::memmove(&shown_[to * 2], &shown_[from * 2], moved * 2);
  if (shown_has_text_) std::memmove(&shown_text_[to], &shown_text_[from], moved * sizeof(uint32_t));
  // After a line feed or reverse index the cursor stays in its cell.
  // The new line is drawn in full: mark it unlike anything it will hold.
  const int fresh = up ? text_rows - 1 : 0;
  for (int c = 0; c < frame_columns_; ++c) {
    const size_t i = AttrByte(fresh * frame_columns_ + c);
    shown_[i] = static_cast<uint8_t>(frame_[i] ^ 0xFF);
  }
}

std::string TerminalOutput::Redraw() {
  Invalidate();
  if (!have_frame_) return Fits() ? std::string() : RenderNotice();
  return Render(ScreenImage{frame_.data(), frame_cursor_column_, frame_cursor_row_, frame_cursor_hidden_,
                            frame_columns_, frame_rows_, frame_text_.data()});
}

}  // namespace quire
