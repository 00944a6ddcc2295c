// A pseudo-terminal of a given size, and a program started on it as the
// leader of its own session with the terminal as its controlling one, as a
// person's terminal would start it. The end-to-end tests, the terminal
// backend's tests and the benchmarks all drive programs through it; they
// add the screen model they read the output into.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quire::testing {

// What to start on the terminal.
struct PtyProgram {
  std::vector<std::string> argv;  // argv[0] is searched on PATH when it has no slash
  std::vector<std::string> env;   // NAME=VALUE, each replacing the variable of that name
  bool env_only = false;          // env is the whole environment, not additions to ours
  std::string cwd;                // "" for the current directory
};

class Pty {
 public:
  // Opens the pair. The terminal side stays open in this process, for code
  // under test that runs here, until a program is started on it.
  Pty(int columns, int rows);
  // Kills a program still running and closes both sides.
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // False with a reason when the pair could not be opened.
  bool ok(std::string* why = nullptr) const;

  // Forks and execs the program on the terminal side; the child exits with
  // 126 when it cannot enter cwd and 127 when the program cannot be run.
  bool Start(const PtyProgram& program, std::string* error);

  // Changes the terminal's size; a program on it gets SIGWINCH.
  void Resize(int columns, int rows);
  // Appends what has been written to the terminal, waiting up to wait_ms
  // for the first of it. False once nothing holds the terminal side open
  // any more (the program and its children are gone).
  bool Read(std::string& out, int wait_ms);
  // Writes all of bytes as typed input. When the terminal's input queue is
  // full, calls while_full (which should read the program's output) and
  // tries again, giving up when it returns false. True when all went in.
  bool Write(std::string_view bytes, const std::function<bool()>& while_full);

  // Whether the program's main thread sleeps in a call that waits for
  // input, as a reader's program does when it is ready for a key.
  bool ProgramWaitsForInput() const;
  // Whether the program has ended, waiting for it when block is set; its
  // wait status and resource use are kept.
  bool Reap(bool block);
  // Signals the program while it runs.
  void Signal(int signal);
  // SIGKILL and the program reaped, when one runs.
  void Kill();

  // Closes the controlling side, as a terminal window closed.
  void CloseController();

  int controller_fd() const { return controller_; }
  int terminal_fd() const { return terminal_; }  // -1 once a program was started
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !ended_; }
  int status() const { return status_; }                // as waitpid gives it
  long max_rss_kb() const { return usage_.ru_maxrss; }  // once reaped

 private:
  int controller_ = -1;
  int terminal_ = -1;
  std::string terminal_name_;
  std::string error_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  rusage usage_{};
};

}  // namespace quire::testing
