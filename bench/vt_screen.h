// A small terminal emulator for the pseudo-terminal benchmark and the
// display's fuzz target: it keeps the character and the pen (colours, bold,
// blink, reverse) of every cell that a program's output leaves on an
// xterm-like screen, the line-drawing set, and the cursor, so a reader can
// tell what shows, not how the bytes happen to be split.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quire::bench {

class VtScreen {
 public:
  // What a cell is drawn with. Colours: -1 the terminal's default, 0..255 a
  // palette number, kRgb | 0xRRGGBB a direct colour.
  struct Pen {
    static constexpr int kRgb = 1 << 24;
    int fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false, underline = false;
    bool operator==(const Pen&) const = default;
  };
  // A character drawn from the line-drawing set is its ASCII byte with this
  // bit added.
  static constexpr char32_t kLineDrawing = 0x80000000u;

  VtScreen(int columns, int rows);

  void Feed(std::string_view bytes);
  void Reset();
  // The window resized, as xterm does it: the cells that still fit stay
  // where they are, the scroll region is the whole screen again, and the
  // cursor is kept inside.
  void Resize(int columns, int rows);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Row 1..rows as text: ASCII as it is, any other character as '?'.
  std::string Row(int row) const;
  bool RowContains(int row, std::string_view text) const;
  // Whether any row in from..to holds the text.
  bool AnyRowContains(std::string_view text, int from = 1, int to = -1) const;
  // The whole screen, rows joined with line ends (for failure reports).
  std::string Dump() const;

  // One cell, 1-based.
  char32_t CharAt(int row, int column) const { return CellAt(row - 1, column - 1); }
  const Pen& PenAt(int row, int column) const { return pens_[Index(row - 1, column - 1)]; }
  // The cursor, 1-based, and whether it is shown.
  int cursor_row() const { return row_ + 1; }
  int cursor_column() const { return column_ + 1; }
  bool cursor_visible() const { return cursor_visible_; }

  // What the program asked of the keyboard: application cursor keys
  // (DECCKM, ESC [ ? 1 h) decide the form of the arrow, Home and End keys.
  bool application_cursor() const { return app_cursor_; }
  uint64_t bytes_fed() const { return bytes_fed_; }

 private:
  void Put(char32_t c);
  void LineFeed();
  void ReverseIndex();
  void ScrollUp(int top, int bottom, int n);
  void ScrollDown(int top, int bottom, int n);
  void EraseCells(int row, int from, int to);
  void Csi(char final, const std::string& params, char priv);
  void Clamp();
  void Sgr(const std::string& params);
  size_t Index(int row, int column) const { return static_cast<size_t>(row) * columns_ + column; }
  char32_t& Cell(int row, int column) { return cells_[Index(row, column)]; }
  char32_t CellAt(int row, int column) const { return cells_[Index(row, column)]; }
  // Blanks a cell as erasing does: the current background, nothing else.
  void Blank(int row, int column);
  void CopyCell(int to_row, int to_column, int from_row, int from_column);

  int columns_, rows_;
  std::vector<char32_t> cells_;
  std::vector<Pen> pens_;
  Pen pen_;
  bool g_line_drawing_[2] = {false, false};  // G0 and G1 hold the line-drawing set
  int shift_ = 0;                            // SO and SI: G1 or G0 in use
  char intermediate_ = 0;                    // of the escape sequence being read
  bool cursor_visible_ = true;
  int row_ = 0, column_ = 0;  // 0-based
  bool wrap_pending_ = false;
  bool autowrap_ = true;
  bool app_cursor_ = false;
  int top_ = 0, bottom_;  // scroll region, 0-based inclusive
  int saved_row_ = 0, saved_column_ = 0;
  char32_t last_char_ = ' ';
  uint64_t bytes_fed_ = 0;

  // Parser state.
  enum class State { Ground, Esc, EscIntermediate, Csi, Osc, OscEsc, String, StringEsc } state_ = State::Ground;
  std::string params_;
  char priv_ = 0;
  char32_t utf8_value_ = 0;
  int utf8_left_ = 0;
};

}  // namespace quire::bench
