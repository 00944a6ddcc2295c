// Shared test fixture: a headless console with scripted input, a fake clock
// and a recording speaker, and helpers that turn the screen into text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/screen.h"
#include "support/headless_backend.h"
#include "toolkit/state.h"

namespace quire::testing {

// The viewer's status row with its key help, as the screen shows it: the two
// backspaces have pulled the full stop back to column 24.
inline constexpr const char* KeyHelpRow = "   Press [P] for print . Press [F1] for Help & Options. [Esc] to Quit.";

// The characters of screen row `row` (1..25), columns `from`..`to`.
std::string RowText(int row, int from = 1, int to = 80);
// The attribute byte of one cell.
uint8_t AttrAt(int column, int row);
uint8_t CharAt(int column, int row);
// A row as it is shown, in UTF-8: each cell's own character where CellText
// holds one, else its byte's glyph (a wide character once); `to` -1 for the
// screen's last column.
std::string ShownRow(int row, int from = 1, int to = -1);
// A text's rows as the wrap rules make them at `width` columns, line by line
// (lines ended by LF), each as drawn: what a fitted page must show, row
// for row. And a row without the blanks after its text.
std::vector<std::string> WrappedRows(const std::string& text, int width);
std::string Trimmed(std::string row);
// The whole screen as 25 lines of 80 characters (bytes as they are).
std::vector<std::string> ScreenText();
// Attributes of a row as two hex digits a cell, separated by blanks where
// they change, for readable failure messages.
std::string RowAttrs(int row, int from = 1, int to = 80);
// An attribute byte from ink, paper and blink.
constexpr uint8_t Attr(int ink, int paper, bool blink = false) {
  return static_cast<uint8_t>((ink & 15) | ((paper & 7) << 4) | (blink ? 0x80 : 0));
}

// A temporary directory that becomes the current directory for the test's
// life, with helpers to write files into it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
  std::string old_cwd_;
};

// Installs a fresh headless backend and speaker and puts every shared
// variable back to its start value, before the test and again after it.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HeadlessBackend backend;
  RecordingSpeaker speaker;
};

}  // namespace quire::testing

namespace quire::testing {
// The characters of one row of a recorded frame.
std::string FrameRow(const HeadlessBackend::Frame& frame, int row, int from = 1, int to = 80);
inline uint8_t FrameAttr(const HeadlessBackend::Frame& frame, int column, int row) {
  return frame[((row - 1) * 80 + (column - 1)) * 2 + 1];
}
}  // namespace quire::testing
