#include "console/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace quire {

namespace {

// What signal handlers need, prepared while the backend opens. The reset
// string and saved modes give the terminal back with nothing but write and
// tcsetattr, both safe in a handler.
std::atomic<int> g_owned{0};  // 1 while the terminal must be given back
int g_in_fd = -1;
int g_out_fd = -1;
int g_wake_read = -1;
int g_wake_write = -1;
termios g_saved;
char g_reset[512];
size_t g_reset_length = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_suspended = 0;
// When the ending signal in EndSignal was noted, in seconds on the
// monotonic clock.
volatile sig_atomic_t g_end_noted_at = 0;
bool g_open = false;
bool g_atexit_registered = false;

// Signals whose default action ends the program (real-time signals too,
// below): noted, and the program's next wait ends it, so that the place
// read is saved and private copies removed first. SIGINT is the break key,
// and SIGXFSZ is ignored instead: a file grown past its size limit fails
// the write with EFBIG, which the writer reports.
constexpr int EndSignals[] = {
    SIGTERM,   SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Faults: handled even when ignored at start, as the system delivers them
// regardless. Nothing more is done in a crash than giving the terminal back.
constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
struct sigaction g_previous[NSIG];
bool g_installed[NSIG] = {};
alignas(16) char g_signal_stack[64 * 1024];

static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers");

void WriteSafely(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Async-signal-safe; runs once however many ways out are taken.
void GiveBackTerminal() {
  if (g_owned.exchange(0) != 1) return;
  const int saved_errno = errno;
  WriteSafely(g_out_fd, g_reset, g_reset_length);
  tcsetattr(g_in_fd, TCSANOW, &g_saved);
  // Mouse reports still on their way are not for the shell.
  tcflush(g_in_fd, TCIFLUSH);
  errno = saved_errno;
}

void WakeUp() {
  const int saved_errno = errno;
  if (g_wake_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_wake_write, &byte, 1);
  }
  errno = saved_errno;
}

void OnInterrupt(int) {
  // While a child program runs, the break is its own.
  if (g_suspended) return;
  BreakRequested = 1;
  WakeUp();
}

void OnResize(int) {
  g_resized = 1;
  WakeUp();
}

// Stopped from outside (Ctrl-Z is an ordinary key): the shell gets its
// terminal back while we are stopped.
void OnStop(int) {
  GiveBackTerminal();
  raise(SIGSTOP);
}

// Continued: the terminal may have been changed meanwhile; take it over
// again and redraw.
void OnContinue(int) {
  g_continued = 1;
  WakeUp();
}

long MonotonicSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec);
}

// Gives the terminal back and lets the signal do what it would have done
// without us.
void EndAtOnce(int sig) {
  GiveBackTerminal();
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);
}

// Asked to end: the main loop does it at its next wait. The hang-up of a
// closed window often comes twice (from the terminal and from the shell),
// so a second request only ends at once when the first has gone unheard
// for seconds, the program being stuck outside any wait.
constexpr long EndUnheardSeconds = 3;

void OnEndRequest(int sig) {
  const long now = MonotonicSeconds();
  if (EndSignal == 0) {
    g_end_noted_at = static_cast<sig_atomic_t>(now);
    EndSignal = sig;
    WakeUp();
    return;
  }
  if (now - g_end_noted_at >= EndUnheardSeconds) EndAtOnce(sig);
}

void OnFault(int sig) { EndAtOnce(sig); }

void AtExit() { GiveBackTerminal(); }

void Install(int sig, void (*handler)(int), int flags, bool keep_ignored = true) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  struct sigaction previous;
  sigaction(sig, nullptr, &previous);
  // A signal that was ignored when we started (nohup) stays ignored.
  if (previous.sa_handler == SIG_IGN && keep_ignored) return;
  sigaction(sig, &action, &g_previous[sig]);
  g_installed[sig] = true;
}

void InstallHandlers() {
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    // A crash from a stack overflow still gets the terminal back.
    stack_t stack;
    stack.ss_sp = g_signal_stack;
    stack.ss_size = sizeof g_signal_stack;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
  }
  Install(SIGINT, OnInterrupt, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGTSTP, OnStop, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  // Without SA_RESTART: a wait for a child program returns to notice.
  for (int sig : EndSignals) Install(sig, OnEndRequest, SA_ONSTACK);
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Install(sig, OnEndRequest, SA_ONSTACK);
#endif
  for (int sig : FaultSignals) Install(sig, OnFault, SA_ONSTACK, false);
  Install(SIGXFSZ, SIG_IGN, 0);
}

void UninstallHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!g_installed[sig]) continue;
    sigaction(sig, &g_previous[sig], nullptr);
    g_installed[sig] = false;
  }
}

// The pipe a signal handler writes to, to end the main loop's wait; both
// ends never block and stay out of child programs.
bool MakeWakePipe(int fds[2]) {
  if (pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    fcntl(fds[i], F_SETFD, FD_CLOEXEC);
  }
  return true;
}

// The terminal now open, for the signal handlers: its descriptors, its
// modes to give back, the wake pipe, and no signal noted yet.
void NoteOpened(int in_fd, int out_fd, const termios& saved, const int wake_fds[2]) {
  g_open = true;
  g_in_fd = in_fd;
  g_out_fd = out_fd;
  g_saved = saved;
  g_wake_read = wake_fds[0];
  g_wake_write = wake_fds[1];
  g_resized = 0;
  g_suspended = 0;
  EndSignal = 0;
}

// The one string that gives the terminal back, from any way out, kept where
// a signal handler can write it.
void KeepReset(const TerminalCaps& c, const TerminalOptions& options) {
  std::string reset = BracketedPasteOff;
  if (options.mouse) reset += MouseReportsOff;
  reset += c.sgr0;
  if (!c.smacs.empty()) reset += c.rmacs;
  if (!c.rmam.empty()) reset += c.smam;
  reset += c.cnorm;
  // The display may have set a scroll region; the whole screen scrolls again.
  if (c.csr.rfind("\x1b[", 0) == 0) reset += "\x1b[r";
  // Without an alternate screen, at least leave no reader's page behind.
  const std::string leave = options.alternate_screen ? c.rmcup : std::string();
  reset += leave.empty() ? c.clear : leave;
  if (reset.size() > sizeof g_reset) reset = std::string(BracketedPasteOff) + MouseReportsOff + c.sgr0 + c.cnorm;
  std::memcpy(g_reset, reset.data(), reset.size());
  g_reset_length = reset.size();
}

bool ContainsUtf8(const char* value) {
  if (value == nullptr) return false;
  std::string s(value);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
}

}  // namespace

TerminalOptions TerminalOptions::FromEnvironment() {
  TerminalOptions options;
  const char* colorterm = std::getenv("COLORTERM");
  options.truecolor = colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
  // The first of these that is set and not empty names the character set.
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  options.utf8 = ContainsUtf8(locale);
  const char* term = std::getenv("TERM");
  options.term = term ? term : "";
  const char* sty = std::getenv("STY");
  options.inside_screen = sty && *sty;
  return options;
}

std::unique_ptr<TerminalBackend> TerminalBackend::Open(const TerminalOptions& options, std::string* error) {
  if (!isatty(STDIN_FILENO)) {
    if (error) *error = "standard input is not a terminal";
    return nullptr;
  }
  if (!isatty(STDOUT_FILENO)) {
    if (error) *error = "standard output is not a terminal";
    return nullptr;
  }
  return OpenOn(STDIN_FILENO, STDOUT_FILENO, options, error);
}

std::unique_ptr<TerminalBackend> TerminalBackend::OpenOn(int in_fd, int out_fd, const TerminalOptions& options,
                                                         std::string* error) {
  auto fail = [error](const std::string& reason) {
    if (error) *error = reason;
    return nullptr;
  };
  if (g_open) return fail("the terminal is already in use");
  termios saved;
  if (tcgetattr(in_fd, &saved) != 0) {
    return fail(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
  }

  // What the terminal can do, from its terminfo entry; plain ANSI when it
  // has none.
  TerminalCaps caps = TerminalCaps::Load(options.term, out_fd, options.utf8, options.truecolor);
  // A terminal without colours is drawn as for a reader who asked for none.
  TerminalOptions chosen = options;
  chosen.mono = options.mono || !caps.ShowsColour();

  int pipe_fds[2];
  if (!MakeWakePipe(pipe_fds)) return fail(std::string("cannot make a pipe: ") + std::strerror(errno));

  std::unique_ptr<TerminalBackend> backend(new TerminalBackend(in_fd, out_fd, chosen, std::move(caps), saved));
  NoteOpened(in_fd, out_fd, saved, pipe_fds);
  KeepReset(backend->output_.caps(), options);
  InstallHandlers();
  if (!g_atexit_registered) {
    std::atexit(AtExit);
    g_atexit_registered = true;
  }
  try {
    backend->Enter();
  } catch (const ProgramEnd&) {
    return fail("the terminal does not take output");
  }
  return backend;
}

TerminalBackend::TerminalBackend(int in_fd, int out_fd, const TerminalOptions& options, TerminalCaps caps,
                                 const termios& saved)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      options_(options),
      output_(std::move(caps), options.mono),
      input_(options.utf8, options.mouse && options.inside_screen) {
  // Raw: every key reaches us (Ctrl-C is key 3), nothing is echoed, reads
  // never wait.
  raw_ = saved;
  raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 0;
  raw_.c_cc[VTIME] = 0;

  const TerminalCaps& c = output_.caps();
  enter_ = (options_.alternate_screen ? c.smcup : std::string()) + c.enacs + c.rmam;
  if (options_.mouse) enter_ += MouseReportsOn;
  enter_ += BracketedPasteOn;
}

TerminalBackend::~TerminalBackend() {
  Restore();
  UninstallHandlers();
  close(g_wake_read);
  close(g_wake_write);
  g_wake_read = g_wake_write = -1;
  g_open = false;
  // Asked to end by a signal: everything is given back and written out, so
  // the process now ends as that signal ends it, for its parent to see.
  if (const int sig = EndSignal) {
    std::fflush(nullptr);
    raise(sig);
  }
}

void TerminalBackend::Enter() {
  tcsetattr(in_fd_, TCSANOW, &raw_);
  g_owned.store(1);
  g_suspended = 0;
  g_resized = 0;
  g_continued = 0;
  active_ = true;
  Write(enter_);
  QuerySize();
}

void TerminalBackend::EnterAgain() {
  const int columns = output_.columns(), rows = output_.rows();
  Enter();
  // Resized while away (stopped, or a child program ran): the program
  // hears of it as of any other resize.
  if (report_resizes_ && (output_.columns() != columns || output_.rows() != rows)) input_.AddResize();
}

void TerminalBackend::QuerySize() {
  winsize size{};
  if ((ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) &&
      (ioctl(in_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)) {
    size.ws_col = ScreenColumns;
    size.ws_row = ScreenRows;
  }
  output_.Resize(size.ws_col, size.ws_row);
}

void TerminalBackend::Restore() {
  active_ = false;
  GiveBackTerminal();
}

void TerminalBackend::RestoreFromSignal() { GiveBackTerminal(); }

void TerminalBackend::Suspend() {
  if (!active_) return;
  g_suspended = 1;
  Restore();
}

void TerminalBackend::Resume() {
  if (active_ || lost_) return;
  // Asked to end while the child ran: the reader's screen is not shown again.
  EndIfAsked();
  EnterAgain();
}

void TerminalBackend::EndIfAsked() {
  if (const int sig = EndSignal) throw ProgramEnd{128 + sig};
}

void TerminalBackend::HandleSignals() {
  char drain[64];
  while (read(g_wake_read, drain, sizeof drain) > 0) {
  }
  EndIfAsked();
  if (g_continued && active_) {
    g_continued = 0;
    EnterAgain();  // measures the terminal afresh, too
    Write(output_.Redraw());
  }
  if (g_resized && active_) TakeResize(true);
}

void TerminalBackend::TakeResize(bool redraw) {
  g_resized = 0;
  QuerySize();
  if (report_resizes_) {
    input_.AddResize();
  } else if (redraw) {
    Write(output_.Redraw());
  }
}

void TerminalBackend::TerminalSize(int* columns, int* rows) {
  if (g_resized && active_) TakeResize(true);
  *columns = output_.columns();
  *rows = output_.rows();
}

void TerminalBackend::Present(const ScreenImage& image) {
  if (!active_) return;
  // The render below then draws everything.
  if (g_continued) {
    EnterAgain();
  } else if (g_resized) {
    TakeResize(false);
  }
  Write(output_.Render(image));
}

void TerminalBackend::Bell() {
  if (active_) Write(output_.caps().bel);
}

void TerminalBackend::Write(const std::string& bytes) {
  if (lost_ || bytes.empty()) return;
  const char* data = bytes.data();
  size_t left = bytes.size();
  int stalls = 0;
  while (left > 0) {
    const ssize_t n = write(out_fd_, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && stalls++ < 10) {
      pollfd out{out_fd_, POLLOUT, 0};
      poll(&out, 1, 500);
      continue;
    }
    TerminalLost();
  }
}

void TerminalBackend::TerminalLost() {
  lost_ = true;
  active_ = false;
  GiveBackTerminal();  // what still can be: the modes, at least
  throw ProgramEnd{1};
}

void TerminalBackend::ReadAvailable() {
  // Read only what poll says is there: in the terminal's normal mode (while
  // suspended) a read could otherwise wait for a whole line.
  for (int round = 0; round < 64; ++round) {
    pollfd in{in_fd_, POLLIN, 0};
    const int ready = poll(&in, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if ((in.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(in.revents & POLLIN)) TerminalLost();
    char buffer[4096];
    const ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n > 0) {
      input_.Append(std::string_view(buffer, static_cast<size_t>(n)), NowMs());
      empty_reads_ = 0;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Readable yet nothing to read, or an error: the terminal is gone.
    if (n < 0 || ++empty_reads_ >= 3) TerminalLost();
    return;
  }
}

bool TerminalBackend::Pump() {
  HandleSignals();
  ReadAvailable();
  return input_.Decode(NowMs());
}

int TerminalBackend::EscWaitMs() { return input_.EscWaitMs(NowMs()); }

void TerminalBackend::WaitInput(int timeout_ms) {
  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {g_wake_read, POLLIN, 0}};
  const int ready = poll(fds, 2, timeout_ms);
  if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[0].revents & POLLIN)) {
    TerminalLost();
  }
}

bool TerminalBackend::KeyWaiting() {
  Pump();
  return input_.HasKey();
}

KeyCode TerminalBackend::TakeKey() {
  while (true) {
    if (lost_) throw ProgramEnd{1};
    Pump();
    input_.ReleasePaste();
    if (input_.HasKey()) return input_.PopKey();
    // The break key: the console ends the program when this returns.
    if (BreakRequested) return 0;
    WaitInput(EscWaitMs());
  }
}

void TerminalBackend::Sleep(int ms) {
  const uint64_t deadline = NowMs() + static_cast<uint64_t>(std::max(ms, 0));
  while (true) {
    Pump();
    const uint64_t now = NowMs();
    if (now >= deadline) return;
    int wait = static_cast<int>(deadline - now);
    const int esc = EscWaitMs();
    if (esc >= 0) wait = std::min(wait, esc);
    WaitInput(wait);
  }
}

uint64_t TerminalBackend::NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

void TerminalBackend::MouseCall(MouseRegisters& regs) {
  input_.MouseCall(
      regs, [this] { return Pump(); }, [this](int ms) { WaitInput(ms); }, [this] { return NowMs(); });
}

}  // namespace quire
