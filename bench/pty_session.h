// One program on its own pseudo-terminal, driven like a reader at a
// terminal would: key bytes in, everything it writes read back into a
// VtScreen, every wait bounded by a timeout.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/pty.h"
#include "vt_screen.h"

namespace quire::bench {

using Clock = std::chrono::steady_clock;

inline double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

class PtySession {
 public:
  PtySession(int columns, int rows) : screen_(columns, rows), columns_(columns), rows_(rows) {}
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts argv[0] (found on PATH when it has no slash) with exactly the
  // environment given, in directory cwd ("" for the current one). False
  // with a reason on failure.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
             std::string* error);

  // Reads output until `done` holds for the screen, or the timeout. The
  // time is that of the read that made it hold. False on timeout or when
  // the program ended first.
  bool WaitFor(const std::function<bool(const VtScreen&)>& done, double timeout_ms, Clock::time_point* when = nullptr);
  // Reads until no output came for quiet_ms (or max_ms passed); returns the
  // time of the last byte read, or `since` when none came.
  Clock::time_point WaitQuiet(double quiet_ms, double max_ms, Clock::time_point since);
  // Writes key bytes; returns the time just before the write.
  Clock::time_point Send(const std::string& bytes);

  // Peak resident memory so far (VmHWM), in kB; 0 when unreadable.
  long PeakRssKb() const { return StatusKb("VmHWM:"); }
  // A kB field of /proc/PID/status ("VmHWM:", "RssAnon:", "RssFile:").
  long StatusKb(const char* field) const;
  // A kB field of /proc/PID/smaps_rollup ("Private_Clean:", "Private_Dirty:").
  long SmapsKb(const char* field) const;
  // Ends the program: sends `quit` (may be empty), waits up to timeout_ms
  // for it to exit while draining its output, then SIGTERM, then SIGKILL.
  // Returns the exit status as waitpid gives it (-1 when killed by us).
  int Finish(const std::string& quit, double timeout_ms);
  // Kills without asking.
  void Kill();
  // The terminal resized, as a window is: the program gets SIGWINCH and the
  // screen model keeps what still fits. Returns the time just before.
  Clock::time_point Resize(int columns, int rows);

  bool running() const { return pty_ && pty_->running(); }
  pid_t pid() const { return running() ? pty_->pid() : -1; }
  const VtScreen& screen() const { return screen_; }
  uint64_t bytes_read() const { return bytes_read_; }
  Clock::time_point started() const { return started_; }
  Clock::time_point last_byte() const { return last_byte_; }
  long max_rss_kb_at_exit() const { return pty_ && !pty_->running() ? pty_->max_rss_kb() : 0; }
  const std::string& failure() const { return failure_; }

 private:
  // One poll and read; false when the program's side is gone.
  bool ReadSome(int timeout_ms);
  bool Reap(bool block);

  VtScreen screen_;
  int columns_, rows_;
  std::unique_ptr<testing::Pty> pty_;
  bool eof_ = false;
  uint64_t bytes_read_ = 0;
  Clock::time_point started_{}, last_byte_{};
  std::string failure_;
};

// Kills every session still running (from a signal handler or exit path).
void KillAllSessions();

}  // namespace quire::bench
