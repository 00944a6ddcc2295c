#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quire::bench {

namespace {

// Live children, for KillAllSessions. Few enough for a fixed table.
constexpr int MaxLive = 16;
volatile pid_t g_live[MaxLive] = {};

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

PtySession::~PtySession() {
  Kill();
  if (master_ >= 0) ::close(master_);
}

bool PtySession::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& cwd, std::string* error) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns_);
  size.ws_row = static_cast<unsigned short>(rows_);
  // Everything the child needs is built before the fork.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::string program = argv.at(0);
  if (program.find('/') == std::string::npos) {
    std::string path;
    for (const std::string& e : env) {
      if (e.rfind("PATH=", 0) == 0) path = e.substr(5);
    }
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) {
        program = candidate;
        break;
      }
    }
  }

  started_ = Clock::now();
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    if (error) *error = std::string("forkpty: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
    ::execve(program.c_str(), args.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  master_ = master;
  Track(pid);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  last_byte_ = started_;
  return true;
}

bool PtySession::ReadSome(int timeout_ms) {
  if (master_ < 0 || eof_) return false;
  pollfd fd{master_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, std::max(timeout_ms, 0));
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return true;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      last_byte_ = Clock::now();
      bytes_read_ += static_cast<uint64_t>(n);
      screen_.Feed(std::string_view(buf, static_cast<size_t>(n)));
      if (static_cast<size_t>(n) < sizeof buf) return true;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    // EIO: every slave descriptor is closed, the program is gone.
    eof_ = true;
    return false;
  }
}

bool PtySession::WaitFor(const std::function<bool(const VtScreen&)>& done, double timeout_ms,
                         Clock::time_point* when) {
  const Clock::time_point deadline =
      Clock::now() + std::chrono::microseconds(static_cast<int64_t>(timeout_ms * 1000));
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
    const bool alive = ReadSome(static_cast<int>(std::min(left, 100.0)) + 1);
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
    if (!alive || MsBetween(last > start ? last : start, Clock::now()) >= quiet_ms) break;
  }
  return last;
}

Clock::time_point PtySession::Send(const std::string& bytes) {
  const Clock::time_point t = Clock::now();
  size_t done = 0;
  while (done < bytes.size() && master_ >= 0) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      ReadSome(1);
    } else {
      break;
    }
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
    if (line.compare(0, length, field) == 0) return std::strtol(line.c_str() + length, nullptr, 10);
  }
  return 0;
}

}  // namespace

long PtySession::StatusKb(const char* field) const {
  return pid_ > 0 ? ProcKb("/proc/" + std::to_string(pid_) + "/status", field) : 0;
}

long PtySession::SmapsKb(const char* field) const {
  return pid_ > 0 ? ProcKb("/proc/" + std::to_string(pid_) + "/smaps_rollup", field) : 0;
}

bool PtySession::Reap(bool block) {
  if (pid_ <= 0) return true;
  int status = 0;
  rusage usage{};
  const pid_t got = ::wait4(pid_, &status, block ? 0 : WNOHANG, &usage);
  if (got == pid_ || (got < 0 && errno == ECHILD)) {
    Untrack(pid_);
    pid_ = -1;
    status_ = status;
    max_rss_kb_ = usage.ru_maxrss;
    return true;
  }
  return false;
}

int PtySession::Finish(const std::string& quit, double timeout_ms) {
  if (pid_ <= 0) return status_;
  if (!quit.empty()) Send(quit);
  const Clock::time_point start = Clock::now();
  while (MsBetween(start, Clock::now()) < timeout_ms) {
    if (Reap(false)) return status_;
    ReadSome(5);
  }
  ::kill(pid_, SIGTERM);
  const Clock::time_point term = Clock::now();
  while (MsBetween(term, Clock::now()) < 1000) {
    if (Reap(false)) return -1;
    ReadSome(5);
  }
  Kill();
  return -1;
}

void PtySession::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  Reap(true);
}

}  // namespace quire::bench
