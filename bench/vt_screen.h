// A small terminal emulator for the pseudo-terminal benchmark: it keeps
// the character of every cell that a program's output leaves on an xterm-like
// screen, so the benchmark can tell when a page is complete by what shows,
// not by how the bytes happen to be split. Colours and attributes are
// parsed and dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quire::bench {

class VtScreen {
 public:
  VtScreen(int columns, int rows);

  void Feed(std::string_view bytes);
  void Reset();

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Row 1..rows as text: ASCII as it is, any other character as '?'.
  std::string Row(int row) const;
  bool RowContains(int row, std::string_view text) const;
  // Whether any row in from..to holds the text.
  bool AnyRowContains(std::string_view text, int from = 1, int to = -1) const;
  // The whole screen, rows joined with line ends (for failure reports).
  std::string Dump() const;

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
  char32_t& Cell(int row, int column) { return cells_[static_cast<size_t>(row) * columns_ + column]; }
  char32_t CellAt(int row, int column) const { return cells_[static_cast<size_t>(row) * columns_ + column]; }

  int columns_, rows_;
  std::vector<char32_t> cells_;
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
