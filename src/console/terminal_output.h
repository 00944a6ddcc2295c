// Turns screen images into the bytes a terminal needs to show them.
//
// The renderer keeps the last frame it sent and sends only the cells that
// changed, moving the terminal's cursor and changing colours no more than
// needed. What differs between terminals comes from terminfo. A frame may
// be of any size up to MaxScreenColumns x MaxScreenRows, centred in the
// terminal; its cells may hold characters beyond code page 437 (CellText),
// sent as themselves to a UTF-8 terminal, a wide one in two columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/screen.h"
#include "console/terminal_caps.h"

namespace quire {

// The text shown instead of the 80 x 25 screen when the terminal is too
// small for it; a fitted screen of another size names its own size.
constexpr const char* SizeNotice = "Quire needs a terminal of at least 80 x 25";

class TerminalOutput {
 public:
  // `mono`: no colour at all, whatever the terminal can show; the
  // attributes stand out by bold (bright ink), reverse (a paper other than
  // black) and underline (blinking), on the terminal's own colours.
  explicit TerminalOutput(TerminalCaps caps, bool mono = false);

  // The terminal's size in cells. The next Render draws everything.
  void Resize(int columns, int rows);
  // Forgets what the terminal shows: the next Render draws everything.
  void Invalidate();
  // Whether the last frame asked for (80 x 25 before any) fits in the
  // terminal.
  bool Fits() const { return columns_ >= frame_columns_ && rows_ >= frame_rows_; }
  // The terminal's size in cells, as last given to Resize.
  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // The bytes that take the terminal from the last frame to this one.
  std::string Render(const ScreenImage& image);
  // The last frame again, in full (after a resize or a redraw request).
  std::string Redraw();

  const TerminalCaps& caps() const { return caps_; }
  // Top-left terminal cell (0-based) of the centred frame.
  int origin_column() const { return origin_column_; }
  int origin_row() const { return origin_row_; }

 private:
  // What the terminal's attributes are set to, in the terminal's terms.
  struct Pen {
    int ink = -1, paper = -1;  // colour numbers; -1 the terminal's default
    bool bold = false, blink = false, reverse = false, underline = false;
    bool operator==(const Pen&) const = default;
  };
  // Takes the image's cells and its text plane as the frame to show; a
  // frame of another size is drawn afresh.
  void TakeFrame(const ScreenImage& image);
  // The frame's text plane made what is sent: see NormalText.
  void NormaliseText(const uint32_t* text);
  void PlaceFrame();
  uint32_t FrameText(int index) const { return frame_text_[static_cast<size_t>(index)]; }
  bool SameCell(int index) const;
  bool SameRows(int frame_row, int shown_row, int count) const;
  // The pen for a cell of this attribute holding the character `ch`.
  Pen PenFor(uint8_t attribute, uint8_t ch = ' ') const;
  void SetPen(std::string& out, uint8_t attribute, uint8_t ch = ' ');
  void SetLineDrawing(std::string& out, bool on);
  void MoveTo(std::string& out, int row, int column);
  // Moves to a cell of the screen, rewriting a few unchanged cells instead
  // of a cursor move where that is shorter.
  void MoveToCell(std::string& out, int row, int column);
  void DrawRowChanges(std::string& out, int row, bool full);
  // Erases the cells from `column` to the row's end at once when they are
  // all blanks of one colour; false when that cannot be done.
  bool EraseRowEnd(std::string& out, int row, int column);
  // Scrolls the text rows when the new frame is the shown one moved by a
  // line, so a one-line move sends one line instead of a page.
  void ScrollIfShifted(std::string& out);
  void PutCell(std::string& out, int index);
  void ShowCursor(std::string& out, int column, int row, bool hidden);
  void ResetState(std::string& out);
  std::string Colour(bool paper, int number) const;
  std::string RenderNotice();

  TerminalCaps caps_;
  bool mono_ = false;
  int columns_ = ScreenColumns, rows_ = ScreenRows;
  int origin_column_ = 0, origin_row_ = 0;

  // The frame the terminal shows, valid unless a full redraw is due, and
  // the last frame asked for, both frame_columns_ x frame_rows_: the cells'
  // bytes, and beside them what each cell sends instead of its byte's glyph
  // (0: the glyph; a character, a cluster, or WideTail after a wide one).
  int frame_columns_ = ScreenColumns, frame_rows_ = ScreenRows;
  std::vector<uint8_t> shown_, frame_;
  std::vector<uint32_t> shown_text_, frame_text_;
  bool shown_has_text_ = false, frame_has_text_ = false;  // some cell's text is not 0
  int frame_cursor_column_ = 0, frame_cursor_row_ = 0;
  bool frame_cursor_hidden_ = false;
  bool have_frame_ = false;
  bool shown_valid_ = false;
  bool notice_shown_ = false;
  bool uses_line_drawing_ = false;  // some glyph needs the line-drawing set

  // The terminal's state as far as it is known.
  Pen pen_;
  bool pen_known_ = false;
  int line_drawing_ = -1;                 // -1 unknown, 0 off, 1 on
  int cursor_visible_ = -1;               // -1 unknown
  int term_row_ = -1, term_column_ = -1;  // -1 unknown
  bool region_set_ = false;               // the terminal scrolls only the screen's text rows
  bool region_sent_ = false;              // a text-row region was sent and not reset since
};

}  // namespace quire
