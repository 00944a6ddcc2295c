/*
 * Runs one child program on a pseudo-terminal and times how it responds. ReadSome is the funnel
 * for output: it feeds the screen model and advances bytes_read_ and last_byte_, which the waiting
 * methods compare to tell fresh output from a plain timeout. Start must succeed before there is
 * anything to read, and Finish or the destructor ends the child. A file-wide pid table runs
 * alongside the sessions so that KillAllSessions can reach children without a session object.
 */
#include "pty_session.h"

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace quire::bench {

namespace {

// Live children, for KillAllSessions. Few enough for a fixed table.
constexpr int MaxLive = 16;
volatile pid_t g_live[MaxLive] = {};

// With all 16 slots taken the pid is not recorded, and KillAllSessions will not reach that child.
void Track(pid_t pid) {
  for (auto& slot : g_live) {
    if (slot == 0) {
      slot = pid;
      return;
    }
  }
}

void Untrack(pid_t pid) {
  for (auto& slot : g_live) {
    if (slot == pid) slot = 0;
  }
}

}  // namespace

void KillAllSessions() {
  for (auto& slot : g_live) {
    if (slot > 0) ::kill(slot, SIGKILL);
  }
}

PtySession::~PtySession() { Kill(); }

bool PtySession::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& cwd, std::string* error) {
  pty_ = std::make_unique<testing::Pty>(columns_, rows_);
  testing::PtyProgram program;
  program.argv = argv;
  program.env = env;
  program.env_only = true;
  program.cwd = cwd;
  // Taken before the launch, so times measured from started_ include the cost of starting the
  // program.
  started_ = Clock::now();
  if (!pty_->Start(program, error)) return false;
  Track(pty_->pid());
  last_byte_ = started_;
  return true;
}

bool PtySession::ReadSome(int timeout_ms) {
  if (!pty_ || eof_) return false;
  std::string bytes;
  const bool open = pty_->Read(bytes, timeout_ms);
  // Handled before the closed check, so output that arrives with the hangup still reaches the
  // screen.
  if (!bytes.empty()) {
    last_byte_ = Clock::now();
    bytes_read_ += bytes.size();
    screen_.Feed(bytes);
  }
  // Closed: every terminal-side descriptor is, the program is gone.
  if (!open) eof_ = true;
  return open;
}

bool PtySession::WaitFor(const std::function<bool(const VtScreen&)>& done, double timeout_ms, Clock::time_point* when) {
  const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(timeout_ms * 1000));
  if (done(screen_)) {
    if (when) *when = last_byte_;
    return true;
  }
  while (true) {
    const double left = MsBetween(Clock::now(), deadline);
    if (left <= 0) {
      failure_ = "timed out";
      return false;
    }
    const uint64_t before = bytes_read_;
    // Slices of at most 101 ms; the added 1 keeps a remainder such as 0.4 ms from truncating to a
    // zero timeout.
    const bool alive = ReadSome(static_cast<int>(std::min(left, 100.0)) + 1);
    // Tested before alive, so a program whose last output satisfies done counts as success.
    if (bytes_read_ != before && done(screen_)) {
      if (when) *when = last_byte_;
      return true;
    }
    if (!alive) {
      failure_ = "the program ended";
      return false;
    }
  }
}

Clock::time_point PtySession::WaitQuiet(double quiet_ms, double max_ms, Clock::time_point since) {
  Clock::time_point last = since;
  const Clock::time_point start = Clock::now();
  while (MsBetween(start, Clock::now()) < max_ms) {
    const uint64_t before = bytes_read_;
    const bool alive = ReadSome(static_cast<int>(quiet_ms));
    if (bytes_read_ != before) {
      last = last_byte_;
      continue;
    }
    // Silence counts from the later of last and start: with a `since` 500 ms old and quiet_ms 50,
    // the call still listens for 50 ms.
    if (!alive || MsBetween(last > start ? last : start, Clock::now()) >= quiet_ms) break;
  }
  return last;
}

Clock::time_point PtySession::Send(const std::string& bytes) {
  const Clock::time_point t = Clock::now();
  if (pty_) {
    pty_->Write(bytes, [&] { return ReadSome(1); });
  }
  return t;
}

namespace {

// A "Name:   123 kB" field of a /proc file; 0 when unreadable.
long ProcKb(const std::string& path, const char* field) {
  std::ifstream in(path);
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(in, line)) {
    // The field needs its colon: strtol starts right after it, skips blanks and stops at the unit,
    // so "VmHWM:  5120 kB" gives 5120.
    if (line.compare(0, length, field) == 0) return std::strtol(line.c_str() + length, nullptr, 10);
  }
  return 0;
}

}  // namespace

long PtySession::StatusKb(const char* field) const {
  return running() ? ProcKb("/proc/" + std::to_string(pid()) + "/status", field) : 0;
}

long PtySession::SmapsKb(const char* field) const {
  return running() ? ProcKb("/proc/" + std::to_string(pid()) + "/smaps_rollup", field) : 0;
}

bool PtySession::Reap(bool block) {
  if (!running()) return true;
  const pid_t pid = pty_->pid();
  if (!pty_->Reap(block)) return false;
  Untrack(pid);
  return true;
}

int PtySession::Finish(const std::string& quit, double timeout_ms) {
  if (!running()) return pty_ ? pty_->status() : 0;
  if (!quit.empty()) Send(quit);
  const Clock::time_point start = Clock::now();
  while (MsBetween(start, Clock::now()) < timeout_ms) {
    if (Reap(false)) return pty_->status();
    // Draining keeps a program that is still writing from blocking on a full terminal and never
    // reaching its exit.
    ReadSome(5);
  }
  pty_->Signal(SIGTERM);
  const Clock::time_point term = Clock::now();
  while (MsBetween(term, Clock::now()) < 1000) {
    if (Reap(false)) return -1;
    ReadSome(5);
  }
  Kill();
  return -1;
}

Clock::time_point PtySession::Resize(int columns, int rows) {
  // The model changes first, so the redraw the program sends is parsed at the new size.
  screen_.Resize(columns, rows);
  const Clock::time_point now = Clock::now();
  if (pty_) pty_->Resize(columns, rows);
  return now;
}

void PtySession::Kill() {
  if (!running()) return;
  Untrack(pty_->pid());
  pty_->Kill();
}

}  // namespace quire::bench
