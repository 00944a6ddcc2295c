// A program on a pseudo-terminal (support/pty.h) whose output drives a real
// terminal emulator (libvterm), so a test reads the screen as a person
// would see it: glyphs, colours, cursor, alternate screen and mouse mode.
//
// The emulator library is loaded at run time; where it is missing,
// Available() says why and the tests that need it fail with that reason.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quire::testing {

// One cell of the emulated screen.
struct VtermCell {
  char32_t ch = 0;  // 0 for a cell nothing was written to
  bool fg_default = true, bg_default = true;
  int fg_index = -1, bg_index = -1;        // palette number, when given by number
  uint8_t fg_rgb[3] = {}, bg_rgb[3] = {};  // the colour as shown
  bool bold = false, blink = false, reverse = false, underline = false;
  // Every character the cell holds (the first and the marks on it), and
  // the columns it takes: 2 for a wide one, whose right half is the next
  // cell, a cell with `tail` set and nothing in `chars`.
  std::u32string chars;
  int width = 1;
  bool tail = false;
};

// Mouse reporting the program asked the terminal for.
enum class VtermMouse { None = 0, Click = 1, Drag = 2, Move = 3 };

class VtermSession {
 public:
  // Whether the emulator library can be loaded; if not, why.
  static bool Available(std::string* why);

  // Starts argv on a new pseudo-terminal of the given size, as a session
  // leader whose controlling terminal it is, with `env` (NAME=VALUE) added
  // to its environment.
  VtermSession(int columns, int rows, const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
  // Kills the program if it still runs.
  ~VtermSession();
  VtermSession(const VtermSession&) = delete;
  VtermSession& operator=(const VtermSession&) = delete;

  // Sends bytes as if typed, once the program waits for input (or has ended).
  void Type(std::string_view bytes);
  // Sends bytes as typed at once: for a program whose waiting cannot be
  // seen, such as GNU screen's front end, which sleeps while the session
  // reads its terminal.
  void TypeNow(std::string_view bytes);
  // Changes the terminal's size; the program gets SIGWINCH.
  void Resize(int columns, int rows);
  // Feeds the program's output to the emulator until `done` holds or the
  // time is up; returns whether it held.
  bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 5000);
  bool WaitForText(std::string_view utf8, int timeout_ms = 5000);
  // Waits for the program to end and returns its wait status; a program
  // still running after the time is killed and -1 returned.
  int WaitExit(int timeout_ms = 5000);

  // Row `row` (0-based) as UTF-8, an untouched cell as a blank.
  std::string RowText(int row) const;
  std::string ScreenText() const;
  VtermCell Cell(int column, int row) const;  // 0-based
  int cursor_column() const;
  int cursor_row() const;
  bool cursor_visible() const;
  bool alternate_screen() const;
  VtermMouse mouse() const;
  // Every byte the program has written.
  const std::string& output() const;
  pid_t pid() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The emulator alone, fed bytes by the test: what a renderer's output
// shows, without a program or a pseudo-terminal between.
class VtermScreen {
 public:
  VtermScreen(int columns, int rows);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  VtermCell Cell(int column, int row) const;  // 0-based
  int cursor_column() const;
  int cursor_row() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quire::testing
