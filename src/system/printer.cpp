#include "system/printer.h"

#include "system/path_search.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quire {

PrinterDevice PrinterChannel;

namespace {

// How long one wait for the printer lasts before the reader is asked
// whether to cancel.
constexpr int WaitStepMs = 20;
// How long an ended job's command has to leave after SIGTERM before its
// process group is killed.
constexpr int TermGraceMs = 500;

// One write with SIGPIPE held back: a job whose command has gone fails
// the write with EPIPE instead of ending the reader. The SIGPIPE that the
// write raised is taken back; one sent from outside meanwhile stays.
ssize_t WriteOnce(int fd, std::string_view bytes) {
  sigset_t pipe_only, previous, pending;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  const int write_errno = errno;
  if (n < 0 && write_errno == EPIPE && !was_pending) {
    const timespec now{0, 0};
    sigtimedwait(&pipe_only, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = write_errno;
  return n;
}

// The command's exit, if it has exited.
bool Reaped(pid_t pid, int* status) {
  while (true) {
    const pid_t got = ::waitpid(pid, status, WNOHANG);
    if (got < 0 && errno == EINTR) continue;
    return got == pid || (got < 0 && errno == ECHILD);
  }
}

}  // namespace

PrinterDevice::~PrinterDevice() {
  if (child_ > 0) EndCommand();
  if (fd_ >= 0) ::close(fd_);
}

void PrinterDevice::Open(const char* setting) {
  if (child_ > 0) EndCommand();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  command_.clear();
  problem_.clear();
  std::string value;
  if (setting) {
    value = setting;
  } else if (OnPath("lp")) {
    value = "|lp -o raw";
  }
  if (value.empty()) return;
  if (value[0] == '|') {
    command_ = value.substr(1);
    return;
  }
  // Opened without waiting, as a FIFO with no reader or a device that is
  // not there would hold the open; writes wait on poll instead, where the
  // reader can cancel them.
  fd_ = ::open(value.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd_ < 0) {
    problem_ = errno == ENXIO ? "The printer " + value + " is not ready."
                              : "The printer " + value + " cannot be opened: " + std::strerror(errno);
    return;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
    problem_ = "The printer " + value + " is neither a file nor a device.";
  }
}

void PrinterDevice::TurnOff(std::string reason) {
  Open("");
  problem_ = std::move(reason);
}

void PrinterDevice::Fail(std::string problem) {
  if (problem_.empty()) problem_ = std::move(problem);
}

bool PrinterDevice::BeginJob(CancelCheck cancelled) {
  if (!available()) {
    if (problem_.empty()) problem_ = "No printer is set up.";
    return false;
  }
  problem_.clear();
  cancelled_ = std::move(cancelled);
  if (command_.empty()) return true;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    problem_ = std::string("The print command cannot be started: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    problem_ = std::string("The print command cannot be started: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    // The command is the reader's own setting, so the shell runs it, in a
    // process group of its own that a cancel ends whole. Its output must
    // not land on the reader's screen.
    ::setpgid(0, 0);
    ::dup2(pipe_fds[0], 0);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
    }
    for (int sig : {SIGPIPE, SIGXFSZ}) ::signal(sig, SIG_DFL);
    if (!command_directory_.empty() && ::chdir(command_directory_.c_str()) != 0) ::_exit(127);
    ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // either side may get there first
  ::close(pipe_fds[0]);
  ::fcntl(pipe_fds[1], F_SETFL, ::fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
  fd_ = pipe_fds[1];
  child_ = pid;
  return true;
}

// Waits a moment for the descriptor (or, with fd -1, just a moment), then
// asks the reader. False once the job is cancelled.
bool PrinterDevice::WaitOrCancel(int fd, short events) {
  pollfd wait{fd, events, 0};
  ::poll(fd >= 0 ? &wait : nullptr, fd >= 0 ? 1 : 0, WaitStepMs);
  bool cancel = false;
  try {
    cancel = cancelled_ && cancelled_();
  } catch (...) {
    // The program ends meanwhile (a signal, the break key): the job goes
    // as a cancelled one does, rather than print what it had so far.
    if (child_ > 0) EndCommand();
    throw;
  }
  if (!cancel) return true;
  Fail("Printing was cancelled.");
  if (child_ > 0) EndCommand();
  return false;
}

bool PrinterDevice::Write(std::string_view bytes) {
  if (!problem_.empty() || fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = WriteOnce(fd_, bytes);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitOrCancel(fd_, POLLOUT)) return false;
    } else if (!(n < 0 && errno == EINTR)) {
      Fail(std::string("Writing to the printer failed: ") + std::strerror(n < 0 ? errno : EIO));
      return false;
    }
  }
  return true;
}

bool PrinterDevice::EndJob() {
  if (child_ > 0) {
    ::close(fd_);
    fd_ = -1;
    int status = 0;
    while (!Reaped(child_, &status)) {
      if (!WaitOrCancel(-1, 0)) break;
    }
    if (child_ > 0) {
      child_ = -1;
      if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) Fail("The print command failed: " + command_);
    }
  }
  if (!command_.empty() && fd_ >= 0) {
    ::close(fd_);  // a job cancelled while it wrote
    fd_ = -1;
  }
  cancelled_ = nullptr;
  return problem_.empty();
}

// Ends the job's command and everything it started: SIGTERM to its group,
// SIGKILL after a grace time, and the command reaped.
void PrinterDevice::EndCommand() {
  if (fd_ >= 0 && !command_.empty()) {
    ::close(fd_);
    fd_ = -1;
  }
  ::kill(-child_, SIGTERM);
  int status = 0;
  bool gone = false;
  for (int waited = 0; waited < TermGraceMs && !(gone = Reaped(child_, &status)); waited += 10) {
    ::poll(nullptr, 0, 10);
  }
  ::kill(-child_, SIGKILL);  // whatever of the group is left
  if (!gone) {
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
}

}  // namespace quire
