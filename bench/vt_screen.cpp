/*
 * Plays a terminal: bytes go in through Feed, and a grid of characters with a pen for each cell
 * comes out. Feed is a state machine that takes one byte at a time and keeps its state between
 * calls, so a sequence or a UTF-8 character may be split across two chunks. Finished characters go
 * to Put, finished control sequences to Csi, which moves, erases and scrolls or hands colours to
 * Sgr. Rows and columns are counted from 0 inside, while the row queries take them from 1. cells_
 * and pens_ share one index and must change together.
 */
#include "vt_screen.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quire::bench {

namespace {

// Parameters of a control sequence, missing ones as `fallback`.
std::vector<int> Params(const std::string& text, size_t want, int fallback) {
  // A value of -1 marks a missing parameter until the end, so an explicit 0 is kept: "5;;0" with
  // fallback 1 gives 5, 1, 0. An empty text gives one missing parameter.
  std::vector<int> out;
  int value = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      // The cap keeps a long run of digits from overflowing int at the next multiplication.
      if (value > 100000) value = 100000;
    } else if (c == ';' || c == ':') {
      out.push_back(value);
      value = -1;
    }
  }
  out.push_back(value);
  while (out.size() < want) out.push_back(-1);
  for (int& v : out) {
    if (v < 0) v = fallback;
  }
  return out;
}

}  // namespace

// pens_ takes its size from cells_, so the class must declare cells_ first. bottom_ is the last
// row of the scrolling region, itself included.
VtScreen::VtScreen(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<size_t>(columns) * rows, U' '),
      pens_(cells_.size()),
      bottom_(rows - 1) {}

void VtScreen::Reset() {
  std::fill(cells_.begin(), cells_.end(), U' ');
  std::fill(pens_.begin(), pens_.end(), Pen{});
  pen_ = Pen{};
  g_line_drawing_[0] = g_line_drawing_[1] = false;
  shift_ = 0;
  cursor_visible_ = true;
  row_ = column_ = 0;
  wrap_pending_ = false;
  autowrap_ = true;
  app_cursor_ = false;
  top_ = 0;
  bottom_ = rows_ - 1;
  state_ = State::Ground;
}

void VtScreen::Resize(int columns, int rows) {
  // Keeps the top left part both sizes share, without wrapping rows anew. CellAt and Index still
  // count by the old width here, so columns_ may change only after the copy.
  std::vector<char32_t> cells(static_cast<size_t>(columns) * rows, U' ');
  std::vector<Pen> pens(cells.size());
  for (int r = 0; r < std::min(rows, rows_); ++r) {
    for (int c = 0; c < std::min(columns, columns_); ++c) {
      cells[static_cast<size_t>(r) * columns + c] = CellAt(r, c);
      pens[static_cast<size_t>(r) * columns + c] = pens_[Index(r, c)];
    }
  }
  columns_ = columns;
  rows_ = rows;
  cells_ = std::move(cells);
  pens_ = std::move(pens);
  // The old margins might lie outside the new height, so the region becomes the whole screen.
  top_ = 0;
  bottom_ = rows_ - 1;
  wrap_pending_ = false;
  Clamp();
}

// Gives one byte for each cell, with ? for whatever is not printable ASCII, so offset i is column
// i + 1. Searches through RowContains can therefore match ASCII text only.
std::string VtScreen::Row(int row) const {
  std::string s;
  if (row < 1 || row > rows_) return s;
  s.reserve(columns_);
  for (int c = 0; c < columns_; ++c) {
    const char32_t ch = CellAt(row - 1, c);
    s.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?');
  }
  return s;
}

bool VtScreen::RowContains(int row, std::string_view text) const { return Row(row).find(text) != std::string::npos; }

bool VtScreen::AnyRowContains(std::string_view text, int from, int to) const {
  if (to < 0) to = rows_;
  for (int r = from; r <= to; ++r) {
    if (RowContains(r, text)) return true;
  }
  return false;
}

std::string VtScreen::Dump() const {
  std::string s;
  for (int r = 1; r <= rows_; ++r) {
    std::string row = Row(r);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    s += row + "\n";
  }
  return s;
}

void VtScreen::Clamp() {
  row_ = std::clamp(row_, 0, rows_ - 1);
  column_ = std::clamp(column_, 0, columns_ - 1);
}

// An erased cell takes the current background but no other attribute of the pen, so erasing after
// a colour change paints the area.
void VtScreen::Blank(int row, int column) {
  Cell(row, column) = U' ';
  Pen blank;
  blank.bg = pen_.bg;
  pens_[Index(row, column)] = blank;
}

void VtScreen::CopyCell(int to_row, int to_column, int from_row, int from_column) {
  Cell(to_row, to_column) = CellAt(from_row, from_column);
  pens_[Index(to_row, to_column)] = pens_[Index(from_row, from_column)];
}

// Both ends are included. Clamping them here lets callers pass a range that runs past the last
// column; an empty range does nothing.
void VtScreen::EraseCells(int row, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, columns_ - 1);
  for (int c = from; c <= to; ++c) Blank(row, c);
}

void VtScreen::ScrollUp(int top, int bottom, int n) {
  // Capped at the region's height, at which all of it is blanked. With rows 0 to 4 and n 2, rows 2
  // to 4 move to 0 to 2, and 3 and 4 are blanked.
  n = std::min(n, bottom - top + 1);
  for (int r = top; r <= bottom; ++r) {
    for (int c = 0; c < columns_; ++c) {
      if (r + n <= bottom) CopyCell(r, c, r + n, c);
      else Blank(r, c);
    }
  }
}

void VtScreen::ScrollDown(int top, int bottom, int n) {
  n = std::min(n, bottom - top + 1);
  // Goes from the bottom up, so that each row is read before it is overwritten; ScrollUp goes top
  // down for the same reason.
  for (int r = bottom; r >= top; --r) {
    for (int c = 0; c < columns_; ++c) {
      if (r - n >= top) CopyCell(r, c, r - n, c);
      else Blank(r, c);
    }
  }
}

void VtScreen::LineFeed() {
  wrap_pending_ = false;
  // Only the region's last row scrolls. A cursor below the region moves down to the screen's last
  // row and stays there.
  if (row_ == bottom_) {
    ScrollUp(top_, bottom_, 1);
  } else if (row_ < rows_ - 1) {
    ++row_;
  }
}

void VtScreen::ReverseIndex() {
  wrap_pending_ = false;
  if (row_ == top_) {
    ScrollDown(top_, bottom_, 1);
  } else if (row_ > 0) {
    --row_;
  }
}

void VtScreen::Put(char32_t c) {
  // A character in the last column leaves the cursor on it, and the wrap waits for the next one.
  // So a full bottom row doesn't scroll the screen by itself: with 80 columns, the 81st character
  // makes the move.
  if (wrap_pending_) {
    wrap_pending_ = false;
    column_ = 0;
    LineFeed();
  }
  // The line-drawing set replaces the lower-case range and a few more.
  if (g_line_drawing_[shift_] && c >= 0x5F && c <= 0x7E) c |= kLineDrawing;
  Cell(row_, column_) = c;
  pens_[Index(row_, column_)] = pen_;
  // Kept for CSI b, with the line-drawing flag already set, so a repeat draws the same cell even
  // if the set has changed since.
  last_char_ = c;
  if (column_ == columns_ - 1) {
    if (autowrap_) wrap_pending_ = true;
  } else {
    ++column_;
  }
}

// clang-format off
void VtScreen::Csi(char final, const std::string& params, char priv) {
  if (priv == '?') {
    if (final == 'h' || final == 'l') {
      const bool on = final == 'h';
      for (int p : Params(params, 1, 0)) {
        if (p == 1) app_cursor_ = on;
        if (p == 7) autowrap_ = on;
        if (p == 25) cursor_visible_ = on;
        // There is one grid for both screens, so entering and leaving the alternate screen each
        // start from blank cells.
        if ((p == 1049 || p == 1047 || p == 47) ) {
          std::fill(cells_.begin(), cells_.end(), U' ');
          std::fill(pens_.begin(), pens_.end(), Pen{});
          if (p == 1049 && on) {
            saved_row_ = row_;
            saved_column_ = column_;
          }
        }
      }
    }
    return;
  }
  if (priv != 0) return;  // ESC [ > ..., ESC [ = ...: queries and options
  // A colour change leaves a wrap pending at the last column, as xterm's
  // does: less ends a full row with one before the next row's first byte.
  if (final != 'm') wrap_pending_ = false;
  // Missing counts and positions are 1, and n turns an explicit 0 into 1 as well. The position in
  // H may still be 0, which becomes -1 and is put right by Clamp.
  const std::vector<int> p1 = Params(params, 2, 1);
  const int n = std::max(p1[0], 1);
  switch (final) {
    case 'H':
    case 'f':
      row_ = p1[0] - 1;
      column_ = p1[1] - 1;
      Clamp();
      break;
    case 'A': row_ = std::max(row_ - n, 0); break;
    case 'B': row_ = std::min(row_ + n, rows_ - 1); break;
    case 'C': column_ = std::min(column_ + n, columns_ - 1); break;
    case 'D': column_ = std::max(column_ - n, 0); break;
    case 'E': row_ = std::min(row_ + n, rows_ - 1); column_ = 0; break;
    case 'F': row_ = std::max(row_ - n, 0); column_ = 0; break;
    case 'G':
    case '`': column_ = std::clamp(n - 1, 0, columns_ - 1); break;
    case 'd': row_ = std::clamp(n - 1, 0, rows_ - 1); break;
    case 'J': {
      // Parsed again because a missing mode means 0 here, while p1 would give 1. Modes 0 and 1
      // both include the cursor's own cell.
      const int mode = Params(params, 1, 0)[0];
      if (mode == 0) {
        EraseCells(row_, column_, columns_ - 1);
        for (int r = row_ + 1; r < rows_; ++r) EraseCells(r, 0, columns_ - 1);
      } else if (mode == 1) {
        for (int r = 0; r < row_; ++r) EraseCells(r, 0, columns_ - 1);
        EraseCells(row_, 0, column_);
      } else {
        for (int r = 0; r < rows_; ++r) EraseCells(r, 0, columns_ - 1);
      }
      break;
    }
    case 'K': {
      const int mode = Params(params, 1, 0)[0];
      if (mode == 0) EraseCells(row_, column_, columns_ - 1);
      else if (mode == 1) EraseCells(row_, 0, column_);
      else EraseCells(row_, 0, columns_ - 1);
      break;
    }
    case 'X': EraseCells(row_, column_, column_ + n - 1); break;
    case 'P':
      // Left to right, since each cell is filled from one further right; the insertion below runs
      // the other way. If n passes the row's end, the rest of the row is blanked.
      for (int c = column_; c < columns_; ++c) {
        if (c + n < columns_) CopyCell(row_, c, row_, c + n);
        else Blank(row_, c);
      }
      break;
    case '@':
      for (int c = columns_ - 1; c >= column_; --c) {
        if (c - n >= column_) CopyCell(row_, c, row_, c - n);
        else Blank(row_, c);
      }
      break;
    case 'L':
      // Scrolls the part of the region from the cursor's row down, so the rows above it stay.
      // Outside the margins nothing happens.
      if (row_ >= top_ && row_ <= bottom_) ScrollDown(row_, bottom_, n);
      break;
    case 'M':
      if (row_ >= top_ && row_ <= bottom_) ScrollUp(row_, bottom_, n);
      break;
    case 'S': ScrollUp(top_, bottom_, n); break;
    case 'T': ScrollDown(top_, bottom_, n); break;
    case 'b':
      for (int i = 0; i < n; ++i) Put(last_char_);
      break;
    case 'r': {
      // Zero or missing means the screen's edge. On 24 rows, "2;23" gives top_ 1 and bottom_ 22. A
      // region of fewer than two rows or past the screen is ignored, but the cursor still goes
      // home.
      const std::vector<int> p = Params(params, 2, 0);
      const int top = p[0] <= 0 ? 1 : p[0];
      const int bottom = p[1] <= 0 ? rows_ : p[1];
      if (top < bottom && bottom <= rows_) {
        top_ = top - 1;
        bottom_ = bottom - 1;
      }
      row_ = 0;
      column_ = 0;
      break;
    }
    // Shares its place with ESC 7, ESC 8 and mode 1049, so the latest save wins.
    case 's': saved_row_ = row_; saved_column_ = column_; break;
    case 'u': row_ = saved_row_; column_ = saved_column_; Clamp(); break;
    case 'm': Sgr(params); break;
    default: break;  // t (window), n (reports), h/l, ...
  }
}
// clang-format on

void VtScreen::Sgr(const std::string& params) {
  // A bare CSI m gives a single 0, which resets the pen.
  const std::vector<int> p = Params(params, 1, 0);
  for (size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      pen_ = Pen{};
    } else if (v == 1) {
      pen_.bold = true;
    } else if (v == 22) {
      pen_.bold = false;
    } else if (v == 5) {
      pen_.blink = true;
    } else if (v == 25) {
      pen_.blink = false;
    } else if (v == 4) {
      pen_.underline = true;
    } else if (v == 24) {
      pen_.underline = false;
    } else if (v == 7) {
      pen_.reverse = true;
    } else if (v == 27) {
      pen_.reverse = false;
    } else if (v >= 30 && v <= 37) {
      pen_.fg = v - 30;
    } else if (v >= 90 && v <= 97) {
      // Bright colours follow the eight plain ones: 94 becomes 12. In fg and bg, -1 stands for the
      // default colour.
      pen_.fg = v - 90 + 8;
    } else if (v == 39) {
      pen_.fg = -1;
    } else if (v >= 40 && v <= 47) {
      pen_.bg = v - 40;
    } else if (v >= 100 && v <= 107) {
      pen_.bg = v - 100 + 8;
    } else if (v == 49) {
      pen_.bg = -1;
    } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
      // Takes its arguments along by moving i: in "38;5;208;1" the colour is 208 and the loop goes
      // on at the 1, which sets bold. Otherwise the 5 would be read as blink.
      int colour = -1;
      if (p[i + 1] == 5 && i + 2 < p.size()) {
        colour = std::clamp(p[i + 2], 0, 255);
        i += 2;
      } else if (p[i + 1] == 2 && i + 4 < p.size()) {
        colour = Pen::kRgb | (std::clamp(p[i + 2], 0, 255) << 16) | (std::clamp(p[i + 3], 0, 255) << 8) |
                 std::clamp(p[i + 4], 0, 255);
        i += 4;
      } else {
        // Leaves the loop: with an unknown or cut-off form there is no telling which numbers
        // belong to the colour.
        break;
      }
      (v == 38 ? pen_.fg : pen_.bg) = colour;
    }
  }
}

void VtScreen::Feed(std::string_view bytes) {
  bytes_fed_ += bytes.size();
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::Ground:
        if (utf8_left_ > 0) {
          if ((b & 0xC0) == 0x80) {
            // Each continuation byte adds six bits: D0 leaves 0x10, and B2 makes it 0x432.
            utf8_value_ = (utf8_value_ << 6) | (b & 0x3F);
            if (--utf8_left_ == 0) Put(utf8_value_);
            continue;
          }
          // The character was cut short. It shows as ?, and the byte that broke it is then handled
          // below as a byte of its own.
          utf8_left_ = 0;
          Put(U'?');
        }
        if (b == 0x1B) {
          state_ = State::Esc;
        } else if (b == '\r') {
          column_ = 0;
          wrap_pending_ = false;
        } else if (b == '\n' || b == 0x0B || b == 0x0C) {
          LineFeed();
        } else if (b == '\b') {
          if (column_ > 0) --column_;
          wrap_pending_ = false;
        } else if (b == 0x0E || b == 0x0F) {
          shift_ = b == 0x0E;
        } else if (b == '\t') {
          // Tab stops are 8 columns apart: from column 3 to 8, from 8 to 16, at most to the last
          // column. The cells passed over are not changed.
          column_ = std::min((column_ / 8 + 1) * 8, columns_ - 1);
        } else if (b < 0x20 || b == 0x7F) {
          // BEL, SO, SI and the rest: nothing on screen.
        } else if (b < 0x80) {
          Put(b);
        } else if ((b & 0xE0) == 0xC0) {
          utf8_value_ = b & 0x1F;
          utf8_left_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
          utf8_value_ = b & 0x0F;
          utf8_left_ = 2;
        } else if ((b & 0xF8) == 0xF0) {
          utf8_value_ = b & 0x07;
          utf8_left_ = 3;
        } else {
          Put(U'?');
        }
        break;
      case State::Esc:
        // Set first, so that an escape of one byte ends here; branches that need more bytes set
        // their own state.
        state_ = State::Ground;
        if (b == '[') {
          state_ = State::Csi;
          params_.clear();
          priv_ = 0;
        } else if (b == ']') {
          state_ = State::Osc;
        } else if (b == 'P' || b == '_' || b == '^' || b == 'X') {
          state_ = State::String;
        } else if (b >= 0x20 && b <= 0x2F) {
          state_ = State::EscIntermediate;  // ESC ( B and the like
          intermediate_ = static_cast<char>(b);
        } else if (b == 'M') {
          ReverseIndex();
        } else if (b == 'D') {
          LineFeed();
        } else if (b == 'E') {
          column_ = 0;
          LineFeed();
        } else if (b == '7') {
          saved_row_ = row_;
          saved_column_ = column_;
        } else if (b == '8') {
          row_ = saved_row_;
          column_ = saved_column_;
          Clamp();
        } else if (b == 'c') {
          Reset();
        }
        break;
      case State::EscIntermediate:
        if (b < 0x20 || b > 0x2F) {
          state_ = State::Ground;
          // ESC ( 0 and ESC ) 0 put the line-drawing set in G0 or G1; any
          // other set there is taken as ASCII.
          if (intermediate_ == '(' || intermediate_ == ')') g_line_drawing_[intermediate_ == ')'] = b == '0';
        }
        break;
      case State::Csi:
        if (b >= 0x40 && b <= 0x7E) {
          Csi(static_cast<char>(b), params_, priv_);
          state_ = State::Ground;
        } else if (b >= '<' && b <= '?' && params_.empty() && priv_ == 0) {
          priv_ = static_cast<char>(b);
        } else if (b == 0x1B) {
          // An ESC inside a control sequence drops it unfinished and starts a new one.
          state_ = State::Esc;
        } else if (b >= 0x20) {
          params_.push_back(static_cast<char>(b));
        }
        break;
      case State::Osc:
        // The string's text is thrown away. It ends at BEL or at ESC \; an ESC before any other
        // byte returns to the string.
        if (b == 0x07) state_ = State::Ground;
        else if (b == 0x1B) state_ = State::OscEsc;
        break;
      case State::OscEsc:
        state_ = b == '\\' ? State::Ground : State::Osc;
        break;
      case State::String:
        // Unlike the state above, BEL doesn't end these strings; they run until ESC \.
        if (b == 0x1B) state_ = State::StringEsc;
        break;
      case State::StringEsc:
        state_ = b == '\\' ? State::Ground : State::String;
        break;
    }
  }
}

}  // namespace quire::bench
