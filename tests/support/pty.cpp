#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace quire::testing {

namespace {

void SetSize(int fd, int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(fd, TIOCSWINSZ, &size);
}

std::string VariableName(const std::string& setting) { return setting.substr(0, setting.find('=')); }

// The child's environment: ours (unless env_only) with the program's
// settings in place of the variables they name.
std::vector<std::string> Environment(const PtyProgram& program) {
  std::vector<std::string> vars;
  if (!program.env_only) {
    for (char** e = environ; *e; ++e) vars.emplace_back(*e);
  }
  for (const std::string& setting : program.env) {
    const std::string name = VariableName(setting);
    std::erase_if(vars, [&](const std::string& v) { return VariableName(v) == name; });
    vars.push_back(setting);
  }
  return vars;
}

// argv[0] as execve needs it: searched on the child's PATH when it has no
// slash, as a shell would.
std::string ProgramPath(const std::string& name, const std::vector<std::string>& vars) {
  if (name.find('/') != std::string::npos) return name;
  std::string path;
  for (const std::string& v : vars) {
    if (v.rfind("PATH=", 0) == 0) path = v.substr(5);
  }
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find(':', start), path.size());
    const std::string dir = path.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

}  // namespace

Pty::Pty(int columns, int rows) {
  controller_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (controller_ < 0 || grantpt(controller_) != 0 || unlockpt(controller_) != 0) {
    error_ = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return;
  }
  terminal_name_ = ptsname(controller_);
  terminal_ = open(terminal_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal_ < 0) {
    error_ = "cannot open " + terminal_name_ + ": " + std::strerror(errno);
    return;
  }
  SetSize(controller_, columns, rows);
  fcntl(controller_, F_SETFL, fcntl(controller_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
  Kill();
  if (controller_ >= 0) close(controller_);
  if (terminal_ >= 0) close(terminal_);
}

bool Pty::ok(std::string* why) const {
  if (why) *why = error_;
  return error_.empty();
}

bool Pty::Start(const PtyProgram& program, std::string* error) {
  if (!ok(error)) return false;
  if (program.argv.empty() || pid_ > 0) {
    if (error) *error = program.argv.empty() ? "no program to start" : "a program was started already";
    return false;
  }
  // Everything the child needs is made before the fork: after it, the
  // child only calls what is safe between fork and exec.
  std::vector<std::string> vars = Environment(program);
  const std::string path = ProgramPath(program.argv[0], vars);
  std::vector<char*> args;
  for (const std::string& a : program.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    if (error) *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    setsid();
    const int terminal = open(terminal_name_.c_str(), O_RDWR);
    if (terminal < 0) _exit(127);
    ioctl(terminal, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(terminal, fd);
    if (terminal > 2) close(terminal);
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (!program.cwd.empty() && chdir(program.cwd.c_str()) != 0) _exit(126);
    execve(path.c_str(), args.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  // Only the program holds the terminal side now, so its end shows as the
  // end of the output.
  close(terminal_);
  terminal_ = -1;
  return true;
}

void Pty::Resize(int columns, int rows) { SetSize(controller_, columns, rows); }

bool Pty::Read(std::string& out, int wait_ms) {
  if (controller_ < 0) return false;
  pollfd fd{controller_, POLLIN, 0};
  const int ready = poll(&fd, 1, wait_ms < 0 ? 0 : wait_ms);
  if (ready <= 0) return true;  // nothing yet, or a signal
  char buffer[65536];
  while (true) {
    const ssize_t n = read(controller_, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
      // A short read took all there was; a program that writes without
      // pause does not keep the caller here.
      if (static_cast<size_t>(n) < sizeof buffer) return true;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    return false;  // EIO: every terminal-side descriptor is closed
  }
}

bool Pty::Write(std::string_view bytes, const std::function<bool()>& while_full) {
  while (!bytes.empty() && controller_ >= 0) {
    const ssize_t n = write(controller_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!while_full()) return false;
    } else {
      return false;
    }
  }
  return bytes.empty();
}

bool Pty::ProgramWaitsForInput() const {
  if (!running()) return false;
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/syscall").c_str(), "r");
  if (!f) return false;
  long call = -1;
  const bool read = std::fscanf(f, "%ld", &call) == 1;
  std::fclose(f);
  // read, poll, select, pselect6, ppoll, epoll_wait, epoll_pwait
  for (const long waiting : {0L, 7L, 23L, 270L, 271L, 232L, 281L}) {
    if (read && call == waiting) return true;
  }
  return false;
}

bool Pty::Reap(bool block) {
  if (pid_ <= 0 || ended_) return true;
  const pid_t got = wait4(pid_, &status_, block ? 0 : WNOHANG, &usage_);
  if (got == pid_ || (got < 0 && errno == ECHILD)) ended_ = true;
  return ended_;
}

void Pty::Signal(int signal) {
  if (running()) kill(pid_, signal);
}

void Pty::Kill() {
  if (!running()) return;
  kill(pid_, SIGKILL);
  Reap(true);
}

void Pty::CloseController() {
  if (controller_ >= 0) close(controller_);
  controller_ = -1;
}

}  // namespace quire::testing
