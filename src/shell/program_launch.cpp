#include "shell/program_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "book/programs.h"
#include "console/backend.h"
#include "console/screen.h"
#include "shell/dispatch.h"
#include "system/owned_files.h"
#include "system/path_search.h"
#include "system/whole_file.h"
#include "text/text_file.h"
#include "toolkit/input.h"
#include "toolkit/sound.h"

extern char** environ;

namespace quire {

namespace {

// A batch file's text with its DOS line ends (CR LF, or a CR ending the
// file) read as LF, in a private file of its own for the shell to run.
// Removed again when the launch is over.
class ShellCopy {
 public:
  ShellCopy() = default;
  ShellCopy(const ShellCopy&) = delete;
  ShellCopy& operator=(const ShellCopy&) = delete;
  ~ShellCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  bool Make(const std::string& batch) {
    std::string text;
    if (!ReadWholeFile(batch, &text)) return false;
    std::string unix_text;
    unix_text.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')) continue;
      unix_text += text[i];
    }
    std::string name = TemporaryFolder() + "/" + OwnedTemplate(BatchCopyPrefix);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    path_ = name;
    size_t done = 0;
    while (done < unix_text.size()) {
      const ssize_t n = ::write(fd, unix_text.data() + done, unix_text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && done == unix_text.size();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// How a found program is started: the argument vector to spawn, or empty
// when it cannot be started on this system. A batch file run by the shell
// is run from `copy`.
std::vector<std::string> LaunchCommand(const std::string& found, std::string_view name, ShellCopy& copy) {
  if (!RunsHere(found, name)) return {};
  const std::string absolute = found[0] == '/' ? found : "./" + found;
  const bool dosbox = OnPath("dosbox");
  if (KindOfEntry(name) == EntryKind::Batch) {
    if (dosbox) return {"/usr/bin/env", "dosbox", absolute, "-exit"};
    if (!copy.Make(found)) return {};
    return {"/bin/sh", copy.path()};
  }
  if (IsNative(found)) return {absolute};
  return {"/usr/bin/env", "dosbox", absolute, "-exit"};
}

// How long a child told to end is waited for before the reader ends anyway.
constexpr int ChildEndWaitMs = 2000;

// Waits for the child to end. When a signal asks the reader to end
// meanwhile, the child is sent that signal too and given a moment; the
// reader then goes on to end, the child's private files with it.
void WaitForChild(pid_t pid) {
  int status;
  while (EndSignal == 0) {
    if (::waitpid(pid, &status, 0) == pid || errno != EINTR) return;
  }
  ::kill(pid, EndSignal);
  for (int waited = 0; waited < ChildEndWaitMs; waited += 10) {
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid || (got < 0 && errno != EINTR)) return;
    const timespec tick{0, 10 * 1000 * 1000};
    ::nanosleep(&tick, nullptr);
  }
}

// Spawns the argument vector and waits for it; false when it could not be
// started. The child's own exit code is not looked at. Signals this
// program ignores for its own sake act on the child as usual.
bool RunAndWait(const std::vector<std::string>& argv) {
  // Asked to end before it starts (during a long copy, say): nothing is
  // started only to be ended.
  if (EndSignal) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  const int failed = ::posix_spawn(&pid, args[0], nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return false;
  WaitForChild(pid);
  return true;
}

}  // namespace

void LaunchProgram(std::string_view name) {
  ClearRegion();
  OpenSound();
  ShellCopy copy;
  const std::vector<std::string> command = LaunchCommand(FindProgram(name, std::getenv("PATH")), name, copy);
  bool started = false;
  if (!command.empty()) {
    PresentScreen();
    ActiveBackend->Suspend();
    started = RunAndWait(command);
    ActiveBackend->Resume();
  }
  if (!started) {
    ShowCannotRead();
  } else {
    CloseSound();
  }
  FlushInput();
}

}  // namespace quire
