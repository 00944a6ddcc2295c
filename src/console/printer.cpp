/*
 * Sends print jobs either to a file or device that stays open between jobs, or to a shell command
 * started anew for each job. BeginJob forks the command and puts its pipe in fd_, so Write works
 * the same for both; EndJob closes the pipe and waits for the command. A failure noted in problem_
 * makes the job's later writes fail at once and EndJob return false, until the next BeginJob
 * clears it.
 */
#include "console/printer.h"

#include "console/path_search.h"

#include <fcntl.h>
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

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

PrinterDevice::~PrinterDevice() {
  if (child_ > 0) EndJob();
  if (fd_ >= 0) ::close(fd_);
}

void PrinterDevice::Open(const char* setting) {
  if (child_ > 0) EndJob();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  command_.clear();
  problem_.clear();
  std::string value;
  // A null setting looks for lp; an empty one means no printer, even where lp is installed.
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
  fd_ = ::open(value.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd_ < 0) problem_ = "The printer " + value + " cannot be opened: " + std::strerror(errno);
}

bool PrinterDevice::BeginJob() {
  if (!available()) {
    if (problem_.empty()) problem_ = "No printer is set up.";
    return false;
  }
  problem_.clear();
  if (command_.empty()) return true;
  int pipe_fds[2];
  // Close-on-exec keeps the write end out of the command, which would otherwise never see its
  // input end; dup2's copy on descriptor 0 stays open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    problem_ = std::string("The print command cannot be started: ") + std::strerror(errno);
    return false;
  }
  // A job's command may end early; its closed pipe must fail a write, not
  // end the reader.
  ::signal(SIGPIPE, SIG_IGN);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    problem_ = std::string("The print command cannot be started: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    // The command is the reader's own setting, so the shell runs it. Its
    // output must not land on the reader's screen.
    ::dup2(pipe_fds[0], 0);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[0]);
  fd_ = pipe_fds[1];
  child_ = pid;
  return true;
}

bool PrinterDevice::Write(std::string_view bytes) {
  if (!problem_.empty() || fd_ < 0) return false;
  if (!WriteAll(fd_, bytes)) {
    problem_ = std::string("Writing to the printer failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool PrinterDevice::EndJob() {
  // A file or device stays open for the next job.
  if (child_ <= 0) return problem_.empty();
  ::close(fd_);
  fd_ = -1;
  int status = 0;
  // The pipe must be closed by now: a command that reads to the end of its input would not exit,
  // and this wait would not return.
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  if (problem_.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    problem_ = "The print command failed: " + command_;
  }
  return problem_.empty();
}

}  // namespace quire
