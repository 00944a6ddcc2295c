// Runs build/quire inside a real terminal (a private tmux server) so tests
// can type keys and read the screen as the terminal shows it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quire::testing {

class TmuxSession {
 public:
  // Starts `quire args` in directory `dir` in an 80 x 25 window (or the
  // given size), with extra environment assignments such as "QUIRE_SOUND=off";
  // `program` instead of quire where one is given.
  TmuxSession(const std::string& dir, const std::vector<std::string>& env = {}, int columns = 80, int rows = 25,
              const std::string& args = "", const std::string& program = "");
  ~TmuxSession();

  // tmux key names ("Enter", "Escape", "PageDown", "F1") or literal text.
  void SendKeys(const std::string& keys);
  void SendLiteral(const std::string& text);
  // The screen as text lines (UTF-8), and with colour escapes.
  std::vector<std::string> Screen();
  std::string ScreenWithEscapes();
  // The paper colour (40..47) in force where `text` starts on the screen,
  // or -1 when the screen does not hold it.
  int BackgroundAt(const std::string& text);
  // Waits until the screen holds `text` anywhere; false after the timeout.
  bool WaitFor(const std::string& text, int timeout_ms = 5000);
  // Waits for quire to end; its exit code, or -1 after the timeout.
  int WaitForExit(int timeout_ms = 5000);
  // The window takes a new size, as a reader's dragged terminal would.
  void Resize(int columns, int rows);
  // A format variable of the pane, such as alternate_on or cursor_flag.
  std::string PaneFlag(const std::string& name);
  // The process id of quire itself (a child of the pane's shell), or 0
  // when it does not run.
  pid_t ProgramPid();

 private:
  std::string Tmux(const std::string& args);
  std::string socket_;
  std::string status_file_;
};

// Sends a key and fails the test unless the screen then shows `then`.
void KeyBrings(TmuxSession& tmux, const std::string& key, const std::string& then);

// Code page 437 bytes as the UTF-8 text a terminal shows for them.
std::string Glyphs(const std::string& cp437);

}  // namespace quire::testing
